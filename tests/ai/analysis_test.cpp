// The capture analysis: personalities, close calls, the penalty and demand audits, and how files
// and records that do not pass are reported. Records here are hand-made and counted as verified;
// verification itself is capture_verify_test's and the tool's contract test's.
#include <gtest/gtest.h>

#include <sstream>

#include "ai/analysis.h"
#include "ai/capture_test_support.h"
#include "ai/tool_support.h"

namespace kadi_test {
namespace {

using kadi::CaptureAnalysis;
// Lists are vectors here: a braced list of one Json would copy that value instead of making a list.
using List = std::vector<Json>;

// The score is a double even where a test writes 10, so the report holds 10.0 and a margin can be
// a fraction.
Json option(const Json& action, double score) { return Json{{"action", action}, {"score", score}}; }
Json play(std::vector<std::string> cards) { return Json{{"type", "play"}, {"cards", cards}}; }
Json draw() { return Json{{"type", "draw"}}; }

// Seat `seat` of three, playing clockwise unless told otherwise.
Json public_view(int seat, int direction = 1, int stack = 0) {
	// hand_counts is also what tells the analysis how many seats there are, so the next seat wraps
	// at three. Direction -1 plays the other way round, and stack is the penalty the seat faces
	// before it moves.
	return Json{{"seat", seat}, {"direction", direction}, {"hand_counts", {4, 4, 4}}, {"penalty_stack", stack},
	            {"top_card", "5H"}};
}

// The hand stays 7H 8H even when the action plays some other card. That is fine here because these
// entries are not replayed, but it would not pass as a real capture.
Json entry(int player, const Json& action, const Json& view, const Json& decision = nullptr,
           const Json& events = Json::array()) {
	Json e = Json{{"player", player}, {"action", action}, {"hand", {"7H", "8H"}}, {"public", view}, {"events", events}};
	// A null decision leaves the key out altogether, while an empty object is stored as given. The
	// two are different inputs, and one test uses both.
	if (!decision.is_null()) {
		e["decision"] = decision;
	}
	return e;
}

// The first option doubles as the chosen one, so list order matters to the decision. The empty
// check has to come first, because indexing a const empty array is undefined.
Json decision_with(const List& list, const Json& beliefs = Json::object()) {
	const Json options = list;
	return Json{{"chosen", options.empty() ? Json::object() : options[0]["action"]}, {"scores", options}, {"beliefs", beliefs}};
}

// Winner -1 means nobody won the round, and the empty scores bank nothing. Tests about single
// moves keep both defaults, so the personality totals stay out of their way.
Json round_of(const List& entries, int winner = -1, const Json& scores = Json::array()) {
	return Json{{"seed", 3}, {"hands", Json::array()}, {"actions", entries}, {"winner", winner}, {"scores", scores}};
}

// By default calm sits in seats 0 and 2 and chaotic in seat 1. One name in two seats is deliberate
// input for the totals, where a record must count once per personality and not once per seat.
Json record_with(const List& rounds, std::string_view mode = "round", Json personalities = {"calm", "chaotic", "calm"}) {
	return Json{{"seed", 77}, {"players", 3}, {"mode", mode}, {"personalities", personalities}, {"rounds", rounds}};
}

// Equal content whatever the keys' order.
bool same(const Json& a, const Json& b) { return kadi::sorted(a) == kadi::sorted(b); }

// Each call builds a fresh analysis, so nothing carries over between rows. The report comes back
// by value; callers that take a part of it with at() must copy that part, since a reference into
// the temporary would dangle.
Json analysed(const Json& record, double margin = kadi::DEFAULT_CLOSE_MARGIN) {
	CaptureAnalysis analysis(margin);
	analysis.add_verified_record("c.json", record);
	return analysis.report();
}

// Wraps the options in a single decision by seat 0. The list must not be empty, as its first
// action becomes the move played.
Json close_calls_of(const List& options, double margin = kadi::DEFAULT_CLOSE_MARGIN) {
	const Json record = record_with({round_of({entry(0, options[0]["action"], public_view(0), decision_with(options))})});
	return analysed(record, margin).at("close_calls");
}

// calls is 0 or 1, as each row describes one decision. The labels and the gap are read when it is
// 1; the rows with 0 leave them blank.
struct CloseRow {
	const char* name;
	List options;
	double margin;
	int calls;
	std::string chosen;  // labels, when a call is expected
	std::string runner_up;
	double gap;
};

// The margin is inclusive: 10 against 5 is a close call at 5.0 and not at 4.9. In the row with the
// best option in the middle, the entry plays the draw scored 2, yet the report names play 7H as
// chosen: the highest score decides, not the recorded move.
TEST(CloseCalls, TopOptionAgainstTheBestDifferentOne) {
	const CloseRow rows[] = {
		{"in order", {option(play({"7H"}), 10), option(play({"8H"}), 8), option(draw(), 2)}, 5.0, 1, "play 7H", "play 8H", 2},
		{"best in the middle", {option(draw(), 2), option(play({"7H"}), 10), option(play({"8H"}), 8)}, 5.0, 1, "play 7H",
		 "play 8H", 2},
		{"same label never counts", {option(draw(), 10), option(draw(), 9)}, 5.0, 0, "", "", 0},
		{"a gap of exactly the margin counts", {option(play({"7H"}), 10), option(play({"8H"}), 5)}, 5.0, 1, "play 7H",
		 "play 8H", 5},
		{"a wider gap does not", {option(play({"7H"}), 10), option(play({"8H"}), 5)}, 4.9, 0, "", "", 0},
		{"margin 0 keeps an exact tie", {option(play({"7H"}), 10), option(draw(), 10)}, 0.0, 1, "play 7H", "draw", 0},
		{"margin 0 drops anything else", {option(play({"7H"}), 10), option(draw(), 9.5)}, 0.0, 0, "", "", 0},
		{"a copy of the chosen option is no runner-up",
		 {option(play({"7H"}), 10), option(play({"7H"}), 10), option(draw(), 9)}, 5.0, 1, "play 7H", "draw", 1},
		{"cards in another order are another move", {option(play({"7H", "7S"}), 10), option(play({"7S", "7H"}), 10)}, 5.0,
		 1, "play 7H 7S", "play 7S 7H", 0},
		{"one option", {option(play({"7H"}), 10)}, 5.0, 0, "", "", 0},
	};
	for (const CloseRow& row : rows) {
		const Json calls = close_calls_of(row.options, row.margin);
		// ASSERT stops the test on a wrong count, so calls[0] below is never read from an empty
		// list.
		ASSERT_EQ(calls.size(), static_cast<std::size_t>(row.calls)) << row.name;
		if (row.calls == 1) {
			const Json& call = calls[0];
			// Options are told apart by label, and a label lists cards in play order. That is why
			// 7H 7S and 7S 7H are two moves with a gap of 0, while two draws with different scores
			// are the same move.
			EXPECT_EQ(kadi::action_label(call["chosen"]["action"]), row.chosen) << row.name;
			EXPECT_EQ(kadi::action_label(call["runner_up"]["action"]), row.runner_up) << row.name;
			EXPECT_DOUBLE_EQ(call["margin"].get<double>(), row.gap) << row.name;
		}
	}
}

// Round and action indexes count from 0 and include rounds and entries that yield nothing. The
// empty first round and the undecided draw both take a number, so the item is at round 1, action
// 1.
TEST(CloseCalls, AnItemSaysWhereItHappened) {
	const List options = {option(play({"7H"}), 10), option(play({"8H"}), 8)};
	// The stack of 4 and the top card in the item come from this view, the position before the
	// move.
	Json late = entry(2, play({"7H"}), public_view(2, 1, 4), decision_with(options));
	const Json record = record_with({round_of({}), round_of({entry(0, draw(), public_view(0)), late})});
	const Json calls = analysed(record).at("close_calls");
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_PRED2(same, calls[0], Json::parse(R"({"action_index": 1, "chosen": {"action": {"cards": ["7H"], "type": "play"}, "score": 10.0},
		"file": "c.json", "hand": ["7H", "8H"], "margin": 2.0, "penalty_stack": 4, "player": 2, "round": 1,
		"runner_up": {"action": {"cards": ["8H"], "type": "play"}, "score": 8.0}, "seed": 77, "top_card": "5H"})"));
}

// The events would count as an opening and a demand if their entries had decisions. The first
// entry has no decision key and the second an empty object; both must be passed over by all three
// sections.
TEST(CloseCalls, EntriesWithoutADecisionAddNothing) {
	const Json events = Json::array({Json{{"type", "penalty_stacked"}}, Json{{"type", "suit_demanded"}, {"suit", "S"}}});
	const Json record = record_with({round_of({entry(0, play({"2H"}), public_view(0), nullptr, events),
	                                           entry(1, draw(), public_view(1), Json::object(), events)})});
	const Json report = analysed(record);
	EXPECT_TRUE(report.at("close_calls").empty());
	EXPECT_EQ(report.at("penalty_audit").at("openings"), 0);
	EXPECT_EQ(report.at("demand_audit").at("demands"), 0);
}

// The penalty event comes second on purpose: the audit has to search an entry's events, not look
// at the first alone.
const Json STACKED = Json::array({Json{{"type", "card_played"}}, Json{{"type", "penalty_stacked"}}});

// Seat 0 opens a penalty on seat 1, which answers in the next entry but one.
Json opening_record(const Json& answer, const Json& answer_view, const Json& beliefs = Json::object()) {
	// A single option gives the entry the decision it needs to be audited, without also producing
	// a close call.
	const List options = {option(play({"2H"}), 300)};
	// Seat 2's draw lies between the opening and the answer. It must not be taken for the target's
	// reply, so the audit has to look for the next entry by the target and not the next entry of
	// the round.
	List entries = {entry(0, play({"2H"}), public_view(0), decision_with(options, beliefs), STACKED),
	                entry(2, draw(), public_view(2))};
	// A null answer leaves the target with no later entry, the case of a round that ends before it
	// moves again.
	if (!answer.is_null()) {
		entries.push_back(entry(1, answer, answer_view));
	}
	return record_with({round_of(entries)});
}

// For a play the first card decides: 2S before AS forwards, and AS before 2S blocks. For a draw
// the target's own view decides: with a stack of 2 it is served, with 0 the draw has nothing to do
// with the penalty and is other.
TEST(PenaltyAudit, TheTargetsNextMoveNamesTheOutcome) {
	struct Row {
		const char* name;
		Json answer;
		int stack;
		const char* outcome;
	};
	const Row rows[] = {
		{"a 2 before an Ace forwards", play({"2S", "AS"}), 2, "forwarded"},
		{"a joker forwards", play({"JOK1"}), 2, "forwarded"},
		{"an Ace first blocks", play({"AS", "2S"}), 2, "blocked"},
		{"eating the stack is served", draw(), 2, "served"},
		{"a draw with nothing owed is other", draw(), 0, "other"},
		{"a plain card is other", play({"7S"}), 2, "other"},
		{"no next move is other", nullptr, 0, "other"},
	};
	for (const Row& row : rows) {
		const Json audit = analysed(opening_record(row.answer, public_view(1, 1, row.stack))).at("penalty_audit");
		EXPECT_EQ(audit["openings"], 1) << row.name;
		// Checks all four counters in each row, so an opening counted under two outcomes would
		// fail as well as one counted under the wrong outcome.
		for (const char* key : {"blocked", "served", "forwarded", "other"}) {
			EXPECT_EQ(audit[key], std::string(key) == row.outcome ? 1 : 0) << row.name << " " << key;
		}
		EXPECT_EQ(audit["by_ace_lack"]["0"]["openings"], 1) << row.name;
		EXPECT_EQ(audit["by_ace_lack"]["0"][row.outcome], 1) << row.name;
		// A bucket has the same shape as the audit itself, so it carries a by_ace_lack of its own,
		// which must stay an empty object and not nest further.
		EXPECT_EQ(audit["by_ace_lack"]["0"]["by_ace_lack"], Json::object()) << row.name;
	}
}

// The belief list is indexed by seat and the target is seat 1. So [0, 2, 0] gives 2 and lands in
// 1+, while [3, 0, 3] gives 0 however high its neighbours are. A list too short to reach seat 1,
// or none at all, also counts as 0.
TEST(PenaltyAudit, BucketsByTheTargetsBelievedLackOfAces) {
	struct Row {
		Json beliefs;
		const char* bucket;
	};
	const Row rows[] = {
		{Json{{"ace_lack", {0, 2, 0}}}, "1+"},
		{Json{{"ace_lack", {3, 0, 3}}}, "0"},
		{Json{{"ace_lack", Json::array({1})}}, "0"},  // no entry for the target counts as 0
		{Json{{"ace_lack", Json::array()}}, "0"},
		{Json::object(), "0"},
	};
	for (const Row& row : rows) {
		const Json audit = analysed(opening_record(draw(), public_view(1, 1, 2), row.beliefs)).at("penalty_audit");
		// One opening makes one bucket. Buckets appear when first used, so a bucket that was never
		// hit is absent rather than zero.
		EXPECT_EQ(audit["by_ace_lack"].size(), 1u) << row.beliefs;
		EXPECT_EQ(audit["by_ace_lack"][row.bucket]["served"], 1) << row.beliefs;
	}
}

TEST(PenaltyAudit, TheTargetFollowsTheDirectionAndNeedsHandCounts) {
	// Counter-clockwise from seat 0 of three is seat 2, whose next entry draws under the stack.
	const List options = {option(play({"2H"}), 300)};
	// Seat 1's Ace comes first and would read as blocked if the direction were ignored. Served
	// shows that seat 2 was taken as the target.
	Json back = record_with({round_of({entry(0, play({"2H"}), public_view(0, -1), decision_with(options), STACKED),
	                                  entry(1, play({"AS"}), public_view(1, -1, 2)),
	                                  entry(2, draw(), public_view(2, -1, 2))})});
	EXPECT_EQ(analysed(back).at("penalty_audit").at("served"), 1);

	Json view = public_view(0);
	// Without hand counts the number of seats is unknown and no target can be named. The opening
	// is still counted, but seat 1's draw under the stack is not credited as served and no bucket
	// is made.
	view.erase("hand_counts");
	const Json blind = record_with({round_of({entry(0, play({"2H"}), view, decision_with(options), STACKED),
	                                         entry(1, draw(), public_view(1, 1, 2))})});
	const Json audit = analysed(blind).at("penalty_audit");
	EXPECT_EQ(audit.at("openings"), 1);
	EXPECT_EQ(audit.at("served"), 0);
	EXPECT_TRUE(audit.at("by_ace_lack").empty());
}

// Three demands but only two outcomes. The last one, by seat 0, has no later entry by seat 1, and
// seat 1's earlier draw must not be reused, so it counts as a demand and as neither result.
TEST(DemandAudit, TheTargetEitherDrawsOrAnswers) {
	const List options = {option(play({"AH"}), 300)};
	const Json demanded = Json::array({Json{{"type", "suit_demanded"}, {"suit", "C"}}});
	const auto demand = [&](int seat) { return entry(seat, play({"AH"}), public_view(seat), decision_with(options), demanded); };
	const Json record = record_with({round_of({demand(0), entry(1, draw(), public_view(1)),  // forced
	                                           demand(2), entry(0, play({"7C"}), public_view(0)),  // answered
	                                           demand(0)})});  // nobody moved after it
	const Json audit = analysed(record).at("demand_audit");
	EXPECT_PRED2(same, audit, Json::parse(R"({"demands": 3, "forced_draw": 1, "satisfied": 1})"));
}

// In round mode each round's scores add up: calm gets 0 + 7 + 3 + 2 = 12 and chaotic 5. In match
// mode the scores are running totals, so the last round alone counts: friendly 30, calm 12 + 40 =
// 52. Calm's total is 12 + 52 = 64, over 4 rounds and not 8, though it held two seats in both
// records.
TEST(Personalities, RoundRecordsBankEveryRoundAndMatchesTheirFinalTotals) {
	CaptureAnalysis analysis;
	analysis.add_verified_record("c.json", record_with({round_of({}, 0, {0, 5, 7}), round_of({}, 1, {3, 0, 2})}));
	analysis.add_verified_record(
		"c.json", record_with({round_of({}, 2, {10, 4, 0}), round_of({}, 1, {30, 12, 40})}, "match", {"friendly", "calm", "calm"}));
	const Json& table = analysis.report().at("personalities");
	EXPECT_PRED2(same, table.at("calm"), Json::parse(R"({"banked": 64, "match_wins": 1, "records": 2, "round_wins": 3, "rounds": 4})"));
	EXPECT_PRED2(same, table.at("chaotic"), Json::parse(R"({"banked": 5, "match_wins": 0, "records": 1, "round_wins": 1, "rounds": 2})"));
	EXPECT_PRED2(same, table.at("friendly"), Json::parse(R"({"banked": 30, "match_wins": 0, "records": 1, "round_wins": 0, "rounds": 2})"));
	// The comparisons above ignore key order, so the order of the names, which the printed table
	// follows, is checked separately.
	std::vector<std::string> order;
	for (auto it = table.begin(); it != table.end(); ++it) {
		order.push_back(it.key());
	}
	EXPECT_EQ(order, (std::vector<std::string>{"calm", "chaotic", "friendly"}));
}

// 160.25 and the margin 2.25 are exact in binary, so one decimal is a true tie and rounds to the
// even digit: 160.2 and 2.2. Calm banks 3 from seats 0 and 2 together, chaotic 14 from seat 1.
TEST(AnalysisReport, PrintsEverySectionInItsForm) {
	const List options = {option(play({"2H"}), 160.25), option(draw(), 158)};
	const Json record = record_with({round_of({entry(0, play({"2H"}), public_view(0), decision_with(options), STACKED),
	                                           entry(1, draw(), public_view(1, 1, 2))},
	                                          0, {0, 14, 3})});
	CaptureAnalysis analysis;
	analysis.add_verified_record("c.json", record);
	std::ostringstream out;
	analysis.print(out);
	EXPECT_EQ(kadi::lines_of(out.str()), (std::vector<std::string>{
		"",
		"=== personalities ===",
		"  calm         records   1  round wins   1  match wins   0  banked    3",
		"  chaotic      records   1  round wins   0  match wins   0  banked   14",
		"",
		"=== penalty openings: 1 (blocked 0, served 1, forwarded 0, other 0) ===",
		"  ace_lack 0   openings   1 -> blocked  0, served  1, forwarded  0",
		"",
		"=== suit demands: 0 (forced draw 0%) ===",
		"",
		"=== close calls: 1 ===",
		"  seed 77     round 0 seat 0  hand [7H 8H]  top 5H",
		"    chose   play 2H                160.2",
		"    missed  draw                   158.0  (margin 2.2)",
	}));
}

TEST(AnalysisFiles, RefusedFilesAndFailedRecordsAreReportedAndLeftOut) {
	CaptureAnalysis analysis;
	std::ostringstream out;
	std::ostringstream err;
	// Refusals go to err and headings to out, so each stream is checked on its own below. A file
	// with another format name and one with no format at all get the same message.
	analysis.add_capture("other.json", Json{{"format", "something-else"}, {"records", Json::array()}}, out, err);
	analysis.add_capture("empty.json", Json::object(), out, err);
	// A match record without rounds never verifies; the one without a seed shows "?".
	Json unverified = record_with({}, "match");
	// The copy is taken before the seed is erased, so the capture holds one failing record with a
	// seed and one without.
	Json seedless = unverified;
	seedless.erase("seed");
	analysis.add_capture("bad.json", capture_of(Json::array({unverified, seedless}), Json{{"bot_version", 4}, {"commit", "ab12"}}), out,
	                     err);
	// No metadata is passed here, which is why the heading falls back to "bot ?" and "no git".
	analysis.add_capture("bare.json", capture_of(Json::array()), out, err);
	EXPECT_EQ(kadi::lines_of(err.str()), (std::vector<std::string>{
		"other.json: not a kadi notation file",
		"empty.json: not a kadi notation file",
		"  record seed 77 FAILED replay verification",
		"  record seed ? FAILED replay verification",
	}));
	EXPECT_EQ(kadi::lines_of(out.str()), (std::vector<std::string>{
		"",
		"=== bad.json -- 2 records, bot 4 (ab12) ===",
		"",
		"=== bare.json -- 0 records, bot ? (no git) ===",
	}));
	const Json& files = analysis.report().at("files");
	// The two refused files are not listed at all. A file whose records fail is listed as
	// unverified, and its records stay out of the personalities.
	ASSERT_EQ(files.size(), 2u);
	EXPECT_PRED2(same, files[0], Json::parse(R"({"meta": {"bot_version": 4, "commit": "ab12"}, "path": "bad.json", "records": 2,
		"verified": false})"));
	// A capture with no records counts as verified, since there is no record in it that could
	// fail.
	EXPECT_EQ(files[1].at("verified"), true);
	EXPECT_TRUE(analysis.report().at("personalities").empty());
}

// A switch that takes a value consumes the next argument whatever it looks like: --out accepts
// --r.json, and the 3 after --moves does not become a path. --verbose takes none, so b.json is
// still a capture. The last --close has no value and leaves 2.5 standing, while a word that is no
// number gives 0.
TEST(AnalyseArguments, BareWordsAreCapturesAndSwitchesTakeTheNextArgument) {
	const auto options = kadi::parse_analyse_arguments(
		{"a.json", "--moves", "3", "--close", "2.5", "--verbose", "b.json", "--out", "--r.json", "--close"});
	EXPECT_EQ(options.paths, (std::vector<std::string>{"a.json", "b.json"}));
	EXPECT_EQ(options.out, "--r.json");
	EXPECT_DOUBLE_EQ(options.close, 2.5);
	EXPECT_DOUBLE_EQ(kadi::parse_analyse_arguments({"--close", "wide"}).close, 0.0);
}

}  // namespace
}  // namespace kadi_test
