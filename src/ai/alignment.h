#pragma once
// The alignment tool: grades every recorded bot decision of some capture files against a rule
// critic, a short fixed scorer that plays the capture's own house rules and sees every seat's hand
// as dealt at the start of the round. It reports per personality how often the bot agreed with
// the critic and sorts disagreements and known misplays into named gaps, each with the rule at
// stake and the bot scoring term to tune. Prints the report; can write it as JSON.
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/house_rules.h"
#include "platform/json.h"
#include "platform/user_args.h"

namespace kadi {

namespace align_switches {
inline constexpr std::string_view DETAIL = "--detail";
}  // namespace align_switches

inline constexpr std::string_view ALIGN_PROGRAM = "kadi-align";
inline constexpr std::int64_t DEFAULT_DETAIL = 8;

struct AlignOptions {
	std::vector<std::string> paths;
	std::string out;  // "" for no JSON report
	std::int64_t detail = DEFAULT_DETAIL;
};

AlignOptions parse_align_arguments(const Arguments& args);

// The whole tool: exit code 1 when no capture is named (with the usage line) or the JSON report
// cannot be written, else 0, also when files were refused or records failed verification.
int run_align(const AlignOptions& options, std::string_view program, std::ostream& out, std::ostream& err);

// One gap: a named category, the rule at stake and the scoring term to tune.
struct Gap {
	std::string category;
	std::string note;
	std::string knob;
};

// The critic's view of one recorded decision: the actor's seat, hand, public view and legal
// moves, every seat's hand as dealt and the capture's rules. It keeps its own copies.
class RuleCritic {
public:
	RuleCritic(const Json& entry, const Json& dealt_hands, const HouseRules& rules);

	// The critic's whole-number score of a move.
	std::int64_t score(const Json& move) const;
	// The first legal move with the highest score; the empty object when none is offered.
	Json best_move() const;
	// The seat the actor plays towards, skipping knocked-out seats; -1 for none.
	int next_seat() const { return _next_seat; }
	// That seat's dealt hand (empty without a next seat).
	const std::vector<std::string>& target_hand() const { return _target; }
	// The first gap row that holds for the move taken against the critic's, if any.
	std::optional<Gap> classify(const Json& taken, const Json& critic) const;

private:
	bool _can_forward(const std::vector<std::string>& hand) const;
	std::int64_t _draw_score() const;
	std::int64_t _play_score(const Json& move) const;

	int _seat = -1;
	std::vector<std::string> _hand;
	Json _view;
	Json _legal;
	HouseRules _rules;
	int _next_seat = -1;
	std::vector<std::string> _target;
};

// The short name of the term to tune for a gap category, for the printed summary ("-" for none).
std::string_view short_knob_of(std::string_view category);

// The grading itself, file by file.
class CaptureAlignment {
public:
	CaptureAlignment();

	void add_file(const std::string& path, std::ostream& out, std::ostream& err);
	void add_capture(const std::string& path, const Json& capture, std::ostream& out, std::ostream& err);

	// Grades every bot decision of a record that passed verification.
	void grade_record(const Json& record);

	// {"files", "personalities", "gaps"}, in the order things were found.
	const Json& report() const { return _report; }
	void print(std::ostream& out, std::int64_t detail) const;

private:
	void _grade(const Json& record, const Json& round, const Json& entry, const HouseRules& rules);

	Json _report;
};

}  // namespace kadi
