// The bluff cadence: when a seat's own window is a bluff moment, which bots call it, and how the
// counter of deals since the bot's own false call gates the next bluff.
#include <gtest/gtest.h>

#include "bot_test_support.h"
#include "players/bluff_cadence.h"
#include "players/bot_keys.h"

namespace kadi_test {
namespace {

using kadi::Bluff;
namespace k = kadi::state_keys;

Json bluff_window(const Codes& hand, int seat = 0) {
	Json view = view_of(hand, seat, {4, 4});
	view[k::DECLARE_PENDING] = seat;
	view[k::DECLARE_WINDOW] = true;
	view[k::ON_KADI] = false;
	return view;
}

const Json WINDOW_MOVES = moves({move(kadi::LegalMoves::CALL_KADI), move(kadi::LegalMoves::PASS)});

Json false_call(int player) {
	return seat_event(kadi::Events::KADI_CALLED, player, {{"fine", 0}, {"reason", "false"}});
}

TEST(BluffAvailable, NeedsTheOwnUnrealWindowAndACounterAtFive) {
	const Json view = bluff_window({"7H", "9C"});
	EXPECT_TRUE(Bluff::available(view, 5));
	EXPECT_TRUE(Bluff::available(view, 9));
	EXPECT_FALSE(Bluff::available(view, 4));
	Json real = view;
	real[k::ON_KADI] = true;
	EXPECT_FALSE(Bluff::available(real, 5));
	Json other = view;
	other[k::DECLARE_PENDING] = 1;
	EXPECT_FALSE(Bluff::available(other, 5));
	Json closed = view;
	closed[k::DECLARE_PENDING] = -1;
	closed[k::SEAT] = -1;
	EXPECT_FALSE(Bluff::available(closed, 5));
	for (std::string_view key : {k::DECLARE_PENDING, k::SEAT}) {
		Json lacking = view;
		lacking.erase(std::string(key));
		EXPECT_FALSE(Bluff::available(lacking, 5)) << key;
	}
	Json unknown = view;
	unknown.erase(std::string(k::ON_KADI));
	EXPECT_TRUE(Bluff::is_real(unknown));
	EXPECT_FALSE(Bluff::available(unknown, 5));
	EXPECT_FALSE(Bluff::available(Json("x"), 5));
}

// How a bot answers a run of bluff windows, as (calls, passes); every call must be marked.
std::pair<int, int> answer_windows(Bot& bot, int first, int count) {
	int calls = 0;
	int passes = 0;
	for (int i = first; i < first + count; ++i) {
		// A different pile size each time gives a fresh seed.
		Json view = bluff_window({"7H", "9C", "KD"});
		view[k::DRAW_COUNT] = i;
		const Json report = bot.explain(view, WINDOW_MOVES);
		const bool called = report["chosen"]["type"] == kadi::LegalMoves::CALL_KADI;
		EXPECT_EQ(report.contains(kadi::report_keys::BLUFF), called) << report.dump();
		if (called) {
			EXPECT_TRUE(report[kadi::report_keys::BLUFF].get<bool>());
		}
		(called ? calls : passes) += 1;
	}
	return {calls, passes};
}

TEST(BotBluff, ChaoticBluffsSomeWindowsAndRestsForFiveDealsAfterAFalseCall) {
	Bot bot("Zawadi", Personality::CHAOTIC);
	const auto [calls, passes] = answer_windows(bot, 0, 200);
	// A rate of 0.35: some calls, most windows passed.
	EXPECT_GT(calls, 20);
	EXPECT_GT(passes, calls);

	// The bot learns its seat from a view, then its own false call is observed.
	bot.explain(bluff_window({"7H"}), WINDOW_MOVES);
	bot.observe_events(Json::array({false_call(0)}));
	EXPECT_EQ(answer_windows(bot, 0, 100).first, 0);
	for (int deal_count = 1; deal_count <= 4; ++deal_count) {
		bot.observe_events(Json::array({deal(2)}));
		EXPECT_EQ(answer_windows(bot, 0, 50).first, 0) << deal_count << " deals";
	}
	bot.observe_events(Json::array({deal(2)}));
	EXPECT_GT(answer_windows(bot, 0, 100).first, 0);
}

TEST(BotBluff, SomeoneElsesFalseCallDoesNotCount) {
	Bot bot("Zawadi", Personality::CHAOTIC);
	bot.explain(bluff_window({"7H"}), WINDOW_MOVES);
	bot.observe_events(Json::array({false_call(1), seat_event(kadi::Events::KADI_CALLED, 0, {{"fine", 0}, {"reason", ""}})}));
	EXPECT_GT(answer_windows(bot, 0, 100).first, 0);
}

TEST(BotBluff, AFalseCallBeforeTheBotKnowsItsSeatIsNotItsOwn) {
	Bot bot("Zawadi", Personality::CHAOTIC);
	bot.observe_events(Json::array({false_call(0)}));
	EXPECT_GT(answer_windows(bot, 0, 100).first, 0);
}

TEST(BotBluff, AdversarialBluffsToo) {
	Bot bot("Baraka", Personality::ADVERSARIAL);
	const auto [calls, passes] = answer_windows(bot, 0, 200);
	EXPECT_GT(calls, 10);
	EXPECT_GT(passes, calls);
}

TEST(BotBluff, CalmAndFriendlyNeverBluff) {
	for (Personality style : {Personality::CALM, Personality::FRIENDLY}) {
		Bot bot("Juma", style);
		EXPECT_EQ(answer_windows(bot, 0, 100).first, 0) << name_of(style);
	}
}

TEST(BotBluff, AskedTwiceTheSameAnswerAndMark) {
	Bot bot("Zawadi", Personality::CHAOTIC);
	for (int i = 0; i < 40; ++i) {
		Json view = bluff_window({"7H", "9C"});
		view[k::DRAW_COUNT] = i;
		EXPECT_EQ(bot.explain(view, WINDOW_MOVES), bot.explain(view, WINDOW_MOVES));
	}
}

TEST(BotBluff, NoWindowNoBluff) {
	// Window rule on but no window open: the call is priced NEVER and never swapped in.
	for (Personality style : ALL_PERSONALITIES) {
		Bot bot("Zawadi", style);
		for (int i = 0; i < 60; ++i) {
			Json view = view_of({"7H", "9C", std::to_string(2 + i % 8) + "D"});
			view[k::DECLARE_WINDOW] = true;
			const Json report = bot.explain(view, moves({play({"7H"}), move(kadi::LegalMoves::DRAW),
			                                              move(kadi::LegalMoves::CALL_KADI)}));
			EXPECT_NE(report["chosen"]["type"], kadi::LegalMoves::CALL_KADI) << name_of(style);
			EXPECT_FALSE(report.contains(kadi::report_keys::BLUFF));
		}
	}
}

TEST(BotBluff, ACallThatCanFinishOrIsRealIsNeverABluff) {
	for (Personality style : ALL_PERSONALITIES) {
		Bot bot("Zawadi", style);
		for (int i = 0; i < 40; ++i) {
			// Window rule off, the whole hand playable now: the call is the honest best.
			const std::string rank = std::to_string(4 + i % 3);
			Json view = view_of({rank + "H", rank + "S"});
			const Json report = bot.explain(view, moves({play({rank + "H", rank + "S"}), move(kadi::LegalMoves::DRAW),
			                                              move(kadi::LegalMoves::CALL_KADI)}));
			EXPECT_FALSE(report.contains(kadi::report_keys::BLUFF)) << name_of(style);
			Json real = bluff_window({rank + "H", rank + "S"});
			real[k::ON_KADI] = true;
			EXPECT_FALSE(bot.explain(real, WINDOW_MOVES).contains(kadi::report_keys::BLUFF)) << name_of(style);
		}
	}
}

}  // namespace
}  // namespace kadi_test
