// The alignment tool's rule critic, its gap categories and the per-personality grading.
#include <gtest/gtest.h>

#include <sstream>

#include "ai/alignment.h"
#include "ai/capture_test_support.h"

namespace kadi_test {
namespace {

using kadi::CaptureAlignment;
using kadi::RuleCritic;
using Codes = std::vector<std::string>;

// The cards keep the order they are given in. Tests compare whole actions, so a play of several
// cards has to list them the same way in the legal list and in the move taken.
Json play(Codes cards) { return Json{{"type", "play"}, {"cards", cards}}; }
Json move(const char* type) { return Json{{"type", type}}; }
// Lays extra over a copy of base: a key found in both takes the value from extra, so a row can
// overwrite a quiet_view field such as direction as well as add one. The caller's Json is
// untouched, because base is passed by value.
Json with(Json base, const Json& extra) {
	// The {} in a table row makes a null Json, not an empty object, and update throws on anything
	// that is not an object. Without this check the rows that change nothing would fail.
	if (extra.is_object()) {
		base.update(extra);
	}
	return base;
}

// Lists are vectors here: a braced list of one Json would copy that value instead of making a list.
using List = std::vector<Json>;

// Equal content whatever the keys' order.
bool same(const Json& a, const Json& b) { return kadi::sorted(a) == kadi::sorted(b); }

// Seat 0 of three, clockwise, nothing owed or demanded.
Json quiet_view() { return Json{{"seat", 0}, {"direction", 1}, {"hand_counts", {3, 3, 3}}}; }

// The actor is seat 0 whatever seat the view names. An omitted action is stored as null, which is
// enough for tests that pass the move straight to the critic's methods.
Json entry_of(const Codes& hand, const Json& view, const List& legal, const Json& action = nullptr) {
	return Json{{"player", 0}, {"hand", hand}, {"public", view}, {"legal", legal}, {"action", action}};
}

// Dealt hands: the next seat (seat 1 clockwise) holds `target`.
Json dealt(const Codes& target) { return Json{Codes{}, target, Codes{}}; }

// One move scored on its own. The rows initialise these fields by position, so a new field belongs
// at the end with a default, as rules has; otherwise the existing rows shift.
struct ScoreRow {
	const char* name;
	Codes hand;
	Json view_extra;
	Json move;
	Codes target;
	std::int64_t score;
	kadi::HouseRules rules = {};
};

// Starts from the default rules and lets edit change them, so a row states just its difference
// from the defaults. The parameter is a plain function pointer: a lambda converts to it as long as
// it captures nothing.
kadi::HouseRules rules_with(void (*edit)(kadi::HouseRules&)) {
	kadi::HouseRules rules;
	edit(rules);
	return rules;
}

// Pins exact scores, so changing a weight in the critic means recomputing the rows that use it.
// The parts add up: the 7H play onto a void is 2 x 7 = 14 plus 15 for the missing suit, giving 29,
// and the penalty that lands is 4 + 15 + 25 x 2 = 69.
TEST(RuleCritic, ScoresEveryKindOfMove) {
	const kadi::HouseRules no_ace_block = rules_with([](kadi::HouseRules& r) { r.ace_blocks_penalty = false; });
	const kadi::HouseRules no_jack_chain = rules_with([](kadi::HouseRules& r) { r.jk_chainable = false; });
	// Used by the strict-table row: going out without a call scores 1500 there against 700 under
	// the default rules, the same 1500 that a called finish earns.
	const kadi::HouseRules strict = rules_with([](kadi::HouseRules& r) { r.auto_enforce_kadi = true; });
	const ScoreRow rows[] = {
		{"catch", {"7H"}, {}, move("catch"), {}, 300},
		{"pass", {"7H"}, {}, move("pass"), {}, 0},
		{"call in the own window", {"7H", "8S"}, {{"declare_pending", 0}}, move("call_kadi"), {}, 1000},
		{"call on two answer cards of one rank", {"7H", "7S"}, {}, move("call_kadi"), {}, 800},
		{"call on mixed ranks", {"7H", "8S"}, {}, move("call_kadi"), {}, -200},
		{"call on a hand of Aces", {"AH", "AS"}, {}, move("call_kadi"), {}, -200},
		{"call with an empty hand", {}, {}, move("call_kadi"), {}, -200},
		{"accept holding a Jack", {"JS", "5C"}, {}, move("accept_skip"), {}, -50},
		{"accept without a Jack", {"5C"}, {}, move("accept_skip"), {}, -10},
		{"accept when Jacks do not chain", {"JS"}, {}, move("accept_skip"), {}, -10, no_jack_chain},
		{"eat holding an Ace", {"AS", "5C"}, {{"penalty_stack", 4}}, move("draw"), {}, -300},
		{"eat holding a 2 of the stack's rank", {"2H", "5C"}, {{"penalty_stack", 4}, {"penalty_cards", {"2S"}}},
		 move("draw"), {}, -100},
		{"eat holding a 3 of the stack's suit", {"3H"}, {{"penalty_stack", 4}, {"penalty_cards", {"2H"}}}, move("draw"),
		 {}, -100},
		{"eat holding a joker", {"JOK1"}, {{"penalty_stack", 4}}, move("draw"), {}, -100},
		{"eat with nothing that answers", {"3C"}, {{"penalty_stack", 4}, {"penalty_cards", {"2H"}}}, move("draw"), {}, -60},
		{"eat holding an Ace that cannot block", {"AS"}, {{"penalty_stack", 4}}, move("draw"), {}, -60, no_ace_block},
		{"draw holding the demanded suit", {"7H", "9C"}, {{"demanded_suit", "H"}}, move("draw"), {}, -80},
		{"draw without the demanded suit", {"9C"}, {{"demanded_suit", "H"}}, move("draw"), {}, -5},
		{"draw holding the demanded card", {"9D"}, {{"demanded_card", "9D"}}, move("draw"), {}, -60},
		{"a plain draw", {"9D"}, {}, move("draw"), {}, -5},
		{"go out", {"7H"}, {}, play({"7H"}), {}, 700},
		{"go out on a call", {"7H"}, {{"kadi_called", {true, false, false}}}, play({"7H"}), {}, 1500},
		{"go out at a strict table", {"7H"}, {}, play({"7H"}), {}, 1500, strict},
		// 2 x 7 points, closing on hearts the target lacks.
		{"one card onto a void", {"7H", "8S"}, {}, play({"7H"}), {"KS", "QS"}, 29},
		// 2 x 14 points, one extra card, closing on spades the target holds two of.
		{"two cards onto length", {"7H", "7S", "9C"}, {}, play({"7H", "7S"}), {"7D", "8S", "9S"}, 38},
		// A 2 (4 points) at a target with an Ace; the target has no hearts.
		{"a penalty into an Ace", {"2H", "5C"}, {}, play({"2H"}), {"AS"}, 24},
		// The target cannot forward a 2 with no stack on the table: 25 x the new stack of 2.
		{"a penalty that lands", {"2H", "5C"}, {}, play({"2H"}), {"2S", "9C"}, 69},
		{"a penalty into a joker", {"2H", "5C"}, {}, play({"2H"}), {"JOK1"}, 29},
		// A Jack on a pending Jack: 20 points, 25 for the chain, closing on spades the target lacks.
		{"a Jack on a pending Jack", {"JS", "5C"}, {{"jump_pending", 1}}, play({"JS"}), {"5H"}, 60},
		{"a question closes on nothing", {"8H", "5C"}, {}, play({"8H"}), {}, 16},
		// A joker (40) and a stack of 5 that lands; a joker has no suit to close on.
		{"a joker", {"JOK1", "5C"}, {}, play({"JOK1"}), {"5H", "6H"}, 165},
	};
	for (const ScoreRow& row : rows) {
		// The scored move is also the one legal move in the entry, so the score cannot depend on
		// alternatives. The row's extra fields go over the quiet view before the critic is built.
		const Json entry = entry_of(row.hand, with(quiet_view(), row.view_extra), {row.move});
		const RuleCritic critic(entry, dealt(row.target), row.rules);
		EXPECT_EQ(critic.score(row.move), row.score) << row.name;
	}
}

// Covers how the target seat is found with three seats. From seat 0, direction -1 wraps round to
// seat 2, and a knocked-out seat 1 is stepped over, also giving 2. When no seat is left, or the
// seat count is empty or absent, the answer is -1.
TEST(RuleCritic, NextSeatFollowsTheDirectionPastKnockedOutSeats) {
	struct Row {
		Json view_extra;
		int next;
	};
	const Row rows[] = {
		{{}, 1},
		{{{"direction", -1}}, 2},
		{{{"eliminated", {false, true, false}}}, 2},
		{{{"eliminated", {false, true, true}}}, 0},  // every other seat is out: the steps come round to the actor
		{{{"eliminated", {true, true, true}}}, -1},
		{{{"seat", 2}}, 0},
		{{{"seat", 1}, {"direction", 7}}, 2},
		{{{"hand_counts", Json::array()}}, -1},
		{{{"hand_counts", nullptr}}, -1},
	};
	for (const Row& row : rows) {
		Json view = with(quiet_view(), row.view_extra);
		// The merge can add or overwrite a key but not remove one, so a null hand_counts in a row
		// stands for "no such key" and is turned into a real absence here. Reading the key with []
		// adds nothing, since quiet_view has set it.
		if (view["hand_counts"].is_null()) {
			view.erase("hand_counts");
		}
		const RuleCritic critic(entry_of({"7H"}, view, {}), dealt({"5C"}), {});
		EXPECT_EQ(critic.next_seat(), row.next) << row.view_extra;
	}
	// The next seat is 1 but the deal holds a hand for seat 0 alone. A seat beyond the end of the
	// deal must give an empty target hand, not an out-of-range read.
	const RuleCritic short_deal(entry_of({"7H"}, quiet_view(), {}), Json::array({Codes{}}), {});
	EXPECT_TRUE(short_deal.target_hand().empty());
}

TEST(RuleCritic, BestMoveIsTheFirstWithTheTopScore) {
	// The draw comes first but scores -5, so position alone does not win. Each five scores 2 x 5 +
	// 15 = 25, as the target's KS leaves both clubs and diamonds void, and the tie goes to the
	// earlier 5C.
	const List legal = {move("draw"), play({"5C"}), play({"5D"})};  // both plays score 25
	const RuleCritic critic(entry_of({"5C", "5D", "9S"}, quiet_view(), legal), dealt({"KS"}), {});
	EXPECT_EQ(critic.best_move(), play({"5C"}));
	// With no legal moves the answer is an empty object, so callers get a Json value they can
	// compare and need no separate "no move" case.
	const RuleCritic none(entry_of({"5C"}, quiet_view(), {}), dealt({}), {});
	EXPECT_EQ(none.best_move(), Json::object());
}

// One move taken and the gap it should be filed under. The critic picks its own preference from
// legal, so that list shapes the result as much as the hand does.
struct GapRow {
	const char* name;
	Codes hand;
	Json view_extra;
	List legal;
	Json taken;
	Codes target;
	const char* category;  // "" for none
	// Left null, the wording is not checked. The rows that set it do so where the text carries
	// values worked out from the position, such as the size of the stack, or where the exact
	// wording matters.
	const char* note = nullptr;
};

// Several categories can fit one move, and the order of the checks decides. In the first row the
// actor eats a stack while holding an Ace, which would also fit ate_a_blockable_penalty, but the
// Ace was a legal finish, so missed_finish wins. Reordering the checks in classify changes such
// results.
TEST(RuleCritic, ClassifiesByTheFirstRowThatHolds) {
	const GapRow rows[] = {
		{"a legal finish left for a draw", {"AS"}, {{"penalty_stack", 2}}, {play({"AS"}), move("draw")}, move("draw"), {},
		 "missed_finish"},
		{"a call that is no Kadi", {"7H", "8S"}, {}, {move("call_kadi"), move("draw")}, move("call_kadi"), {},
		 "false_kadi_call", "house rule: a false call is fined (0 cards), not rewarded."},
		{"a pass in the own window", {"7H", "8S"}, {{"declare_pending", 0}}, {move("call_kadi"), move("pass")}, move("pass"),
		 {}, "missed_kadi_call"},
		{"eating three while holding an Ace", {"AS", "5C"}, {{"penalty_stack", 3}}, {play({"AS"}), move("draw")},
		 move("draw"), {}, "ate_a_blockable_penalty",
		 "penalty rule: an Ace cancels the whole stack. Eating 3 cards while holding an Ace is the expensive option."},
		{"eating while holding a forward", {"2S", "5C"}, {{"penalty_stack", 2}, {"penalty_cards", {"2H"}}},
		 {play({"2S"}), move("draw")}, move("draw"), {}, "ate_a_forwardable_penalty"},
		{"a penalty at a dealt Ace", {"2H", "5C", "9C"}, {}, {play({"2H"}), play({"5C"})}, play({"2H"}), {"AS", "4D"},
		 "opened_penalty_into_a_block"},
		{"accepting a Jack while holding one", {"JS", "5C"}, {{"jump_pending", 1}}, {play({"JS"}), move("accept_skip")},
		 move("accept_skip"), {}, "accepted_a_chainable_jack"},
		{"drawing under a demand while holding the suit", {"7H", "9C"}, {{"demanded_suit", "H"}},
		 {play({"7H"}), move("draw")}, move("draw"), {}, "drew_under_demand_while_holding_the_suit"},
		{"demanding a suit the target holds", {"AS", "5C", "9C"}, {}, {play({"AS"})},
		 with(play({"AS"}), {{"demand_suit", "H"}}), {"7H", "8H", "9S"}, "weak_demand",
		 "Ace demand: demanded H, which the target holds 2 of; D would have forced a draw."},
		{"demanding a suit the target lacks", {"AS", "5C", "9C"}, {}, {play({"AS"})},
		 with(play({"AS"}), {{"demand_suit", "C"}}), {"7H"}, ""},
		{"demanding a card the target holds", {"AS", "AH", "5C"}, {}, {play({"AS", "AH"})},
		 with(play({"AS", "AH"}), {{"demand_card", "9C"}}), {"9C"}, "weak_exact_demand"},
		{"a suit demand skips the card row", {"AS", "AH", "5C"}, {}, {play({"AS", "AH"})},
		 with(play({"AS", "AH"}), {{"demand_suit", "C"}, {"demand_card", "9C"}}), {"9C", "5S", "5H", "5D"}, ""},
		{"a draw where the critic plays", {"5C", "9D"}, {}, {play({"5C"}), move("draw")}, move("draw"), {},
		 "preferred_alternative"},
		{"the critic's own kind of move", {"5C", "9D"}, {}, {play({"5C"}), play({"9D"})}, play({"9D"}), {}, ""},
	};
	for (const GapRow& row : rows) {
		const RuleCritic critic(entry_of(row.hand, with(quiet_view(), row.view_extra), row.legal), dealt(row.target), {});
		// The critic's preference is passed in rather than looked up by classify, so the same
		// best_move result serves both the comparison and the category.
		const auto gap = critic.classify(row.taken, critic.best_move());
		// Rows without a category end here, because the checks below dereference gap. The last of
		// them takes 9D where the critic takes 5C: both are plays, and a different card of the
		// same kind is no gap.
		if (std::string(row.category).empty()) {
			EXPECT_FALSE(gap.has_value()) << row.name << ": " << (gap ? gap->category : "");
			continue;
		}
		// ASSERT leaves the test at once when there is no gap; with EXPECT the next line would
		// dereference an empty optional.
		ASSERT_TRUE(gap.has_value()) << row.name;
		EXPECT_EQ(gap->category, row.category) << row.name;
		if (row.note != nullptr) {
			EXPECT_EQ(gap->note, row.note) << row.name;
		}
		// "-" is what short_knob_of gives for a category it has no entry for, as the bluff_kadi
		// check after the loop shows. A new category therefore needs a short knob as well as a row
		// here.
		EXPECT_NE(kadi::short_knob_of(gap->category), "-") << row.name;
	}
	EXPECT_EQ(kadi::short_knob_of("bluff_kadi"), "-");
}

// Entries from entry_of belong to seat 0, whose personality here is chaotic, so their grades land
// under that name. By default the target holds KS. The round has its own seed, 21, distinct from
// the record's 9, so a report that mixed the two up would show.
Json graded_record(const List& entries, const Json& hands = dealt({"KS"})) {
	return Json{{"seed", 9},
	            {"players", 3},
	            {"mode", "round"},
	            {"personalities", {"chaotic", "calm", "calm"}},
	            {"rules", kadi::HouseRules{}.to_dict()},
	            {"rounds", List{Json{{"seed", 21}, {"hands", hands}, {"actions", entries}}}}};
}

// The decision key is what marks an entry as a bot's; entry_of leaves it out, and such an entry is
// not graded.
Json bot_entry(const Codes& hand, const Json& view, const List& legal, const Json& action, const Json& decision) {
	Json entry = entry_of(hand, view, legal, action);
	entry["decision"] = decision;
	return entry;
}

// The first call is made outside the window on mixed ranks. Without the bluff flag it would be a
// false_kadi_call, as in the gap table; with the flag it counts as aligned and as a bluff, and
// adds no gap.
TEST(Alignment, ABluffIsADeliberateAlignedDecisionAndNoGap) {
	const List legal = {move("call_kadi"), move("pass")};
	const Json bluff = Json{{"chosen", move("call_kadi")}, {"scores", Json::array()}, {"bluff", true}};
	const Json view = with(quiet_view(), {{"declare_pending", 0}});
	// One object grades both records and sums them, which is why the report shows two decisions.
	CaptureAlignment alignment;
	alignment.grade_record(graded_record({bot_entry({"7H", "8S"}, quiet_view(), legal, move("call_kadi"), bluff)}));
	// In its own window the critic calls too; it still counts once.
	alignment.grade_record(graded_record({bot_entry({"7H", "8S"}, view, legal, move("call_kadi"), bluff)}));
	EXPECT_PRED2(same, alignment.report().at("personalities"),
	          Json::parse(R"({"chaotic": {"aligned": 2, "bluffs": 2, "decisions": 2, "gaps": {}}})"));
	EXPECT_TRUE(alignment.report().at("gaps").empty());
}

// Drawing here while 5C is playable would be a preferred_alternative gap if it were graded. A
// missing decision and an empty one are treated alike, and neither creates a row for the
// personality.
TEST(Alignment, OnlyBotDecisionsAreGraded) {
	const List legal = {play({"5C"}), move("draw")};
	Json human = entry_of({"5C", "9D"}, quiet_view(), legal, move("draw"));
	Json empty = human;
	empty["decision"] = Json::object();
	CaptureAlignment alignment;
	alignment.grade_record(graded_record({human, empty}));
	EXPECT_TRUE(alignment.report().at("personalities").empty());
	EXPECT_TRUE(alignment.report().at("gaps").empty());
}

TEST(Alignment, AGapItemNamesItsRecordRoundSeatAndMoves) {
	const List legal = {move("draw"), play({"5C"}), play({"5D"})};
	const Json decision = Json{{"chosen", move("draw")}, {"scores", Json::array()}};
	CaptureAlignment alignment;
	// Both entries carry the same decision, whose chosen move is the draw, yet the second counts
	// as aligned. The grade goes by the entry's action, here the 5C the critic also picks.
	alignment.grade_record(graded_record({bot_entry({"5C", "5D", "9S"}, quiet_view(), legal, move("draw"), decision),
	                                      bot_entry({"5C", "5D", "9S"}, quiet_view(), legal, play({"5C"}), decision)}));
	const Json& report = alignment.report();
	EXPECT_PRED2(same, report.at("personalities").at("chaotic"),
	          Json::parse(R"({"aligned": 1, "bluffs": 0, "decisions": 2, "gaps": {"preferred_alternative": 1}})"));
	ASSERT_EQ(report.at("gaps").size(), 1u);
	EXPECT_PRED2(same, report.at("gaps")[0], Json::parse(R"({"category": "preferred_alternative", "chosen": "draw",
		"critic": "play 5C", "knob": "general scorer weights",
		"note": "the critic, playing the capture's rules with every hand in view, prefers another move.",
		"personality": "chaotic", "round_seed": 21, "seat": 0, "seed": 9})"));

	std::ostringstream out;
	alignment.print(out, 8);
	// The summary line uses the short knob and the detailed item the full one. One aligned
	// decision of two gives 50.0%, and in the item's heading r21 is the round's seed, not its
	// index.
	EXPECT_EQ(kadi::lines_of(out.str()), (std::vector<std::string>{
		"",
		"=== alignment by personality (critic plays the capture's own rules) ===",
		"  chaotic         2 decisions,  50.0% aligned",
		"      preferred_alternative                      1 -> general weights",
		"",
		"=== gaps in order of rule weight: 1 ===",
		"  [seed 9 r21 seat 0 chaotic] preferred_alternative",
		"      the critic, playing the capture's rules with every hand in view, prefers another move.",
		"      chose  draw                 critic  play 5C",
		"      tune:  general scorer weights",
	}));
	// A detail of 0 prints no items but keeps the heading with the full count, so the reader still
	// learns how many gaps there were. A negative detail behaves the same way.
	std::ostringstream brief;
	alignment.print(brief, 0);
	EXPECT_EQ(kadi::lines_of(brief.str()).back(), "=== gaps in order of rule weight: 1 ===");
	std::ostringstream negative;
	alignment.print(negative, -3);
	EXPECT_EQ(kadi::lines_of(negative.str()).back(), "=== gaps in order of rule weight: 1 ===");
}

// The target's cards come from the hands dealt at the start of the round, not from what is left
// after later plays. No entry here says what seat 1 did with its Ace, and the deal alone is enough
// to make the 2 an opening into a block.
TEST(Alignment, TheDealtHandCountsEvenAfterItsAceWasPlayed) {
	const List legal = {play({"2H"}), play({"5C"})};
	const Json decision = Json{{"chosen", play({"2H"})}, {"scores", Json::array()}};
	CaptureAlignment alignment;
	alignment.grade_record(graded_record({bot_entry({"2H", "5C", "9C"}, quiet_view(), legal, play({"2H"}), decision)},
	                                     dealt({"AS", "4D"})));
	EXPECT_EQ(alignment.report().at("gaps").at(0).at("category"), "opened_penalty_into_a_block");
}

// The default is 8, and text that is not a number becomes 0. A trailing --detail without a value
// leaves the default in place. A bare -- is neither a path nor an end of switches: the --out after
// it still takes r.json.
TEST(AlignArguments, DetailTakesANumber) {
	EXPECT_EQ(kadi::parse_align_arguments({"a.json"}).detail, 8);
	EXPECT_EQ(kadi::parse_align_arguments({"--detail", "3", "a.json"}).detail, 3);
	EXPECT_EQ(kadi::parse_align_arguments({"--detail", "many"}).detail, 0);
	const auto options = kadi::parse_align_arguments({"--", "--out", "r.json", "x", "--detail"});
	EXPECT_EQ(options.paths, (std::vector<std::string>{"x"}));
	EXPECT_EQ(options.out, "r.json");
	EXPECT_EQ(options.detail, 8);
}

}  // namespace
}  // namespace kadi_test
