// Whole rounds and matches between seats that answer at once, and replays of their logs.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/engine_test_support.h"
#include "players/match_runner.h"
#include "players/player.h"
#include "platform/rng.h"

namespace kadi_test {
namespace {

using kadi::MatchRunner;
using kadi::Phase;
using kadi::Player;

// A seeded random seat. Each answer comes from a generator seeded with the seat's seed and a hash
// of the question, so asking twice gives the same answer. It leans towards plays and finishes so
// that rounds end in a reasonable number of actions.
class RandomPlayer : public Player {
public:
	explicit RandomPlayer(std::uint64_t seed) : Player("Random"), _seed(seed) {}

	// Sorts the legal moves into plays, finishes and others by index, picks one by weighted
	// chance, and may add a demand to a copy of it. The generator is local and no member changes,
	// so the answer depends on the seed and the two arguments alone. Replays and the same-seed
	// tests rest on that.
	Json choose_action(const Json& view, const Json& legal_moves) override {
		if (!legal_moves.is_array() || legal_moves.empty()) {
			return Json::object();
		}
		// Folds the text of both arguments into one number, byte by byte. Unsigned overflow wraps
		// by definition, and the cast to unsigned char keeps the result the same where plain char
		// is signed.
		std::uint64_t h = 1469598103934665603ULL ^ _seed;
		for (char c : kadi::compact(view) + kadi::compact(legal_moves)) {
			h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
		}
		// The shift clears the top bit, so the value fits a signed 64-bit seed without turning
		// negative.
		kadi::Rng rng(static_cast<std::int64_t>(h >> 1));
		const std::size_t hand_size = kadi::member(view, "hand").size();
		std::vector<std::size_t> plays;
		std::vector<std::size_t> finishes;
		std::vector<std::size_t> others;
		for (std::size_t i = 0; i < legal_moves.size(); ++i) {
			const Json& m = legal_moves[i];
			if (kadi::json_string(kadi::member(m, "type")) == LegalMoves::PLAY) {
				plays.push_back(i);
				// A play of as many cards as the hand holds empties it. Such a move stays in plays
				// too, so it can still be picked when the roll for finishes misses.
				if (kadi::member(m, "cards").size() == hand_size) {
					finishes.push_back(i);
				}
			} else if (kadi::json_string(kadi::member(m, "type")) != LegalMoves::CALL_KADI || rng.range(0, 3) == 0) {
				// A kadi call gets in here on one roll in four; other moves that are not plays
				// always do. The roll happens for a call alone, because the type is tested first.
				others.push_back(i);
			}
		}
		// The list must not be empty: its size less one is the upper bound, which would be -1. The
		// callers below test for that first.
		const auto any_of = [&rng](const std::vector<std::size_t>& list) {
			return list[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(list.size()) - 1))];
		};
		std::size_t pick = 0;
		// With all three lists filled, a finish is taken 90% of the time. The remaining 10% splits
		// into 8% for a pick among all plays and 2% for the others.
		if (!finishes.empty() && rng.range(0, 9) < 9) {
			pick = any_of(finishes);
		} else if (!plays.empty() && rng.range(0, 9) < 8) {
			pick = any_of(plays);
		} else if (!others.empty()) {
			pick = any_of(others);
		} else {
			// Reached when the rolls missed and others is empty, for instance when a kadi call is
			// the one legal move and was left out above. The whole list is not empty here, so
			// there is always an answer.
			pick = static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(legal_moves.size()) - 1));
		}
		Json move = legal_moves[pick];
		int aces = 0;
		for (const Json& c : kadi::member(move, "cards")) {
			aces += kadi::Cards::is_ace(kadi::json_string(c)) ? 1 : 0;
		}
		// A demand is added only when an ace is played with no penalty pending, and then half the
		// time. One ace can demand a suit; two or more give a card demand in a quarter of cases, a
		// suit in a quarter and none in half.
		if (aces > 0 && kadi::json_int(kadi::member(view, "penalty_stack"), 0) == 0 && rng.range(0, 1) == 0) {
			if (aces >= 2 && rng.range(0, 1) == 0) {
				move["demand_card"] = kadi::card_code(static_cast<Card>(rng.range(0, 51)));
			} else {
				move["demand_suit"] = std::string(kadi::Cards::SUITS[rng.range(0, 3)]);
			}
		}
		return move;
	}

private:
	std::uint64_t _seed;
};

// Hears everything and keeps it.
class Recorder : public Player {
public:
	// Whole batches are kept rather than single events, so tests can check where one ends and the
	// next begins. Moves come from the base class, as choose_action is not overridden.
	void observe_events(const Json& events) override { batches.push_back(events); }
	std::vector<Json> batches;
};

MatchRunner::Players firsts(int n) {
	MatchRunner::Players out;
	for (int i = 0; i < n; ++i) {
		out.push_back(std::make_shared<Player>());
	}
	return out;
}

// Seats get different seeds: salt 0 gives 1, 2, 3 and salt 1 gives 32, 33, 34, so tables of up to
// 31 seats share none between salts. Calling again with the same arguments gives seats that answer
// alike.
MatchRunner::Players randoms(int n, std::uint64_t salt = 0) {
	MatchRunner::Players out;
	for (int i = 0; i < n; ++i) {
		out.push_back(std::make_shared<RandomPlayer>(salt * 31 + static_cast<std::uint64_t>(i) + 1));
	}
	return out;
}

std::string outcome_text(const MatchRunner::Outcome& o) {
	return "error \"" + o.error + "\" actions " + std::to_string(o.actions.size()) + "\nstate " + state_text(o.state);
}

// Reads the first ROUND_SCORED event, so in a match log it tells of the first round alone. The -1
// for a missing event cannot pass for the 0 points a winner is expected to have.
int round_of_winner(const Json& events, int winner) {
	for (const Json& e : events) {
		if (e["type"] == kadi::Events::ROUND_SCORED) {
			return e["round"][static_cast<std::size_t>(winner)].get<int>();
		}
	}
	return -1;
}

// The checks common to a finished round. A failed ASSERT leaves this helper but not the calling
// test, which goes on with its next statement.
void expect_round_done(const MatchRunner::Outcome& o, const HouseRules& rules) {
	ASSERT_TRUE(o.completed) << outcome_text(o);
	EXPECT_TRUE(o.error.empty());
	EXPECT_TRUE(o.state.phase == Phase::ROUND_OVER || o.state.phase == Phase::MATCH_OVER);
	const int winner = o.state.winner;
	// The winner is used as a seat index below, so a negative one must stop the helper here.
	ASSERT_GE(winner, 0);
	EXPECT_TRUE(o.state.hand_of(winner).empty());
	// No card may be lost or doubled by draws, plays and reshuffles: the state must still hold the
	// full deck of these rules.
	EXPECT_EQ(o.state.card_total(), rules.total_deck_size());
	EXPECT_EQ(round_of_winner(o.events, winner), 0);
	// The winner scores 0 for the round, so a positive sum means that the points of the other
	// seats reached the totals.
	int banked = 0;
	for (int s = 0; s < o.state.player_count(); ++s) {
		banked += o.state.scores[static_cast<std::size_t>(s)];
	}
	EXPECT_GT(banked, 0);
	EXPECT_EQ(o.events.front()["type"], kadi::Events::CARDS_DEALT);
}

TEST(MatchRunnerTest, RoundsCompleteAtTwoThreeAndFourSeats) {
	for (int seats : {2, 3, 4}) {
		for (std::int64_t seed : {1, 2, 3, 4, 5}) {
			// Failures inside the helper are reported at the helper's lines; the trace adds which
			// table and seed was running.
			SCOPED_TRACE(testing::Message() << seats << " seats, seed " << seed);
			expect_round_done(MatchRunner::play_round(firsts(seats), seed), HouseRules{});
			expect_round_done(MatchRunner::play_round(randoms(seats), seed), HouseRules{});
		}
	}
}

// Each run gets newly built seats with equal seeds, so a difference between a and b would come
// from the runner or the engine. Seed 78 changes the deal while the seats stay the same, and the
// actions must then differ.
TEST(MatchRunnerTest, TheSameSeedGivesTheSameGame) {
	const auto a = MatchRunner::play_round(randoms(3), 77);
	const auto b = MatchRunner::play_round(randoms(3), 77);
	EXPECT_EQ(a.actions, b.actions);
	EXPECT_EQ(a.events, b.events);
	EXPECT_EQ(a.state.to_dict(), b.state.to_dict());
	const auto c = MatchRunner::play_round(randoms(3), 78);
	EXPECT_NE(a.actions, c.actions);
	const auto m1 = MatchRunner::play_match(randoms(4), 5);
	const auto m2 = MatchRunner::play_match(randoms(4), 5);
	EXPECT_EQ(m1.state.to_dict(), m2.state.to_dict());
	EXPECT_EQ(m1.actions, m2.actions);
}

TEST(MatchRunnerTest, ARoundLogReplaysToTheSameState) {
	for (int seats : {2, 3, 4}) {
		const auto played = MatchRunner::play_round(randoms(seats), 100 + seats);
		ASSERT_TRUE(played.completed) << outcome_text(played);
		// Replay deals the round itself, so it needs the seat count and seed of the first run; the
		// log supplies the actions that follow the deal.
		const auto again = MatchRunner::replay(played.actions, seats, 100 + seats);
		EXPECT_TRUE(again.completed) << outcome_text(again);
		EXPECT_EQ(again.state.to_dict(), played.state.to_dict());
		EXPECT_EQ(again.events, played.events);
		EXPECT_EQ(again.actions, played.actions);
		// Writing the log out and parsing it back must lose nothing that a replay needs.
		const auto text = kadi::parse_json(kadi::compact(played.actions));
		ASSERT_TRUE(text.has_value());
		EXPECT_EQ(MatchRunner::replay(*text, seats, 100 + seats).state.to_dict(), played.state.to_dict());
		// Seat numbers that went through a reader as reals.
		const auto floats = MatchRunner::replay(with_float_numbers(played.actions), seats, 100 + seats);
		EXPECT_TRUE(floats.completed) << outcome_text(floats);
		EXPECT_EQ(floats.state.to_dict(), played.state.to_dict());
	}
}

TEST(MatchRunnerTest, AMatchLogReplaysToTheSameState) {
	HouseRules classic;
	classic.match_score_threshold = 60;
	HouseRules knockout = classic;
	knockout.knockout = true;
	// Both rule sets use the threshold of 60, so the same match is played once with scoring alone
	// and once with eliminations.
	for (const HouseRules& rules : {classic, knockout}) {
		const auto played = MatchRunner::play_match(randoms(3), 9, rules);
		ASSERT_TRUE(played.completed) << outcome_text(played);
		EXPECT_EQ(played.state.phase, Phase::MATCH_OVER);
		const auto text = kadi::parse_json(kadi::compact(played.actions));
		ASSERT_TRUE(text.has_value());
		for (const Json& log : {played.actions, *text, with_float_numbers(played.actions)}) {
			const auto again = MatchRunner::replay_match(log, 3, 9, rules);
			EXPECT_TRUE(again.completed) << outcome_text(again);
			EXPECT_EQ(again.state.to_dict(), played.state.to_dict());
			EXPECT_EQ(again.events, played.events);
		}
		// A log that goes on after the match is over diverges.
		Json longer = played.actions;
		// The entry is well formed, so it is refused for coming too late and not for its shape.
		// Entries count from 0, so after a log of 40 the extra one is action 40, which is the
		// log's old size.
		Json extra = Json::object();
		extra["player"] = 0;
		extra["action"] = draw();
		longer.push_back(extra);
		const auto over = MatchRunner::replay_match(longer, 3, 9, rules);
		EXPECT_FALSE(over.completed);
		EXPECT_EQ(over.error, "replay diverged at action " + std::to_string(played.actions.size()) + ": the round is over");
	}
}

TEST(MatchRunnerTest, EventNumbersRiseThroughAWholeMatch) {
	HouseRules long_match;
	long_match.match_score_threshold = 300;
	const auto m = MatchRunner::play_match(randoms(4), 31, long_match);
	ASSERT_TRUE(m.completed) << outcome_text(m);
	std::int64_t last = 0;
	int deals = 0;
	for (const Json& e : m.events) {
		// Numbers must start at 1 and rise by exactly 1, with no gap or restart at a new deal.
		EXPECT_EQ(e["seq"].get<std::int64_t>(), last + 1) << kadi::compact(e);
		last = e["seq"].get<std::int64_t>();
		deals += e["type"] == kadi::Events::CARDS_DEALT ? 1 : 0;
	}
	// Without a second deal the loop would not have tested the numbering across rounds; the
	// threshold of 300 is there to make the match long enough.
	EXPECT_GE(deals, 2);
	EXPECT_EQ(m.state.seq, last);
}

TEST(MatchRunnerTest, MatchesEndAtTheThreshold) {
	HouseRules low;
	low.match_score_threshold = 20;
	const auto three = MatchRunner::play_match(randoms(3), 12, low);
	ASSERT_TRUE(three.completed) << outcome_text(three);
	EXPECT_EQ(three.state.phase, Phase::MATCH_OVER);
	const Json end = find(three.events, kadi::Events::MATCH_OVER);
	ASSERT_FALSE(end.empty());
	// The player named in MATCH_OVER must have reached the threshold of 20. Without knockout
	// nobody is eliminated, however high the score.
	EXPECT_GE(three.state.scores[static_cast<std::size_t>(end["player"].get<int>())], 20);
	EXPECT_FALSE(end.contains("knockout"));
	EXPECT_FALSE(has(three.events, kadi::Events::PLAYER_ELIMINATED));
	for (int s = 0; s < 3; ++s) {
		EXPECT_FALSE(three.state.eliminated[static_cast<std::size_t>(s)]);
	}

	const auto two = MatchRunner::play_match(firsts(2), 3);
	EXPECT_TRUE(two.completed) << outcome_text(two);
	EXPECT_EQ(two.state.phase, Phase::MATCH_OVER);

	// One match may end after a single round, so the test asks that the longest of four seeds has
	// at least two deals.
	int longest = 0;
	for (std::int64_t seed = 1; seed <= 4; ++seed) {
		const auto four = MatchRunner::play_match(randoms(4), seed);
		EXPECT_TRUE(four.completed) << outcome_text(four);
		longest = std::max(longest, count_of(four.events, kadi::Events::CARDS_DEALT));
	}
	EXPECT_GE(longest, 2);
}

TEST(MatchRunnerTest, OtherTablesFinishToo) {
	HouseRules strict;
	strict.auto_enforce_kadi = true;
	for (std::int64_t seed : {1, 2, 3}) {
		for (const auto& players : {firsts(3), randoms(3)}) {
			const auto r = MatchRunner::play_round(players, seed, strict);
			expect_round_done(r, strict);
			// With enforcement on, the winner must be marked as having called kadi, and no catch
			// window may open on the way.
			EXPECT_TRUE(r.state.kadi_called[static_cast<std::size_t>(r.state.winner)]);
			EXPECT_FALSE(has(r.events, kadi::Events::KADI_CATCH_WINDOW_OPENED));
		}
	}
	// One deck with hands of five deals 15 cards to three seats. The helper must get the same
	// rules, since it takes the expected card total from them.
	HouseRules small;
	small.deck_count = 1;
	small.hand_size = 5;
	for (std::int64_t seed : {1, 2, 3}) {
		expect_round_done(MatchRunner::play_round(randoms(3), seed, small), small);
		expect_round_done(MatchRunner::play_round(firsts(3), seed, small), small);
	}
}

TEST(MatchRunnerTest, AKnockoutMatchLeavesOneSeat) {
	HouseRules knockout;
	knockout.knockout = true;
	knockout.match_score_threshold = 20;
	for (std::int64_t seed : {1, 2, 3}) {
		const auto m = MatchRunner::play_match(randoms(4), seed, knockout);
		ASSERT_TRUE(m.completed) << outcome_text(m);
		EXPECT_EQ(m.state.phase, Phase::MATCH_OVER);
		EXPECT_EQ(m.state.alive_count(), 1);
		// Four seats must give three eliminations that count down 3, 2, 1. When several seats fall
		// in one round, each still needs its own event with its own count.
		std::vector<int> remaining;
		for (const Json& e : m.events) {
			if (e["type"] == kadi::Events::PLAYER_ELIMINATED) {
				remaining.push_back(e["remaining"].get<int>());
				EXPECT_GE(e["score"].get<int>(), 20);
			}
		}
		EXPECT_EQ(remaining, (std::vector<int>{3, 2, 1}));
		const Json end = find(m.events, kadi::Events::MATCH_OVER);
		EXPECT_EQ(end["knockout"], true);
		EXPECT_TRUE(m.state.is_alive(end["player"].get<int>()));
	}
}

TEST(MatchRunnerTest, CapturingKeepsOneRecordPerAction) {
	// MAX_ACTIONS is passed just to reach the last argument, which turns capturing on.
	const auto r = MatchRunner::play_round(randoms(3), 8, HouseRules{}, MatchRunner::MAX_ACTIONS, true);
	ASSERT_TRUE(r.completed) << outcome_text(r);
	ASSERT_EQ(r.decisions.size(), r.actions.size());
	for (std::size_t i = 0; i < r.decisions.size(); ++i) {
		const Json& d = r.decisions[i];
		EXPECT_EQ(d["player"], r.actions[i]["player"]);
		EXPECT_EQ(d["action"], r.actions[i]["action"]);
		EXPECT_TRUE(d.contains("events"));
		EXPECT_TRUE(d["events"].is_array());
		EXPECT_TRUE(d["legal"].is_array());
		EXPECT_FALSE(d["legal"].empty());
		EXPECT_TRUE(d["hand"].is_array());
		EXPECT_TRUE(d["public"].is_object());
		// The acting seat's cards belong under "hand"; the public part may show hand sizes but not
		// the cards.
		EXPECT_FALSE(d["public"].contains("hand"));
		EXPECT_TRUE(d["public"].contains("hand_counts"));
		EXPECT_FALSE(d.contains("decision"));  // no bots here
	}
	// The same round without capturing must take the same actions, so recording may not influence
	// play.
	const auto plain = MatchRunner::play_round(randoms(3), 8);
	EXPECT_TRUE(plain.decisions.empty());
	EXPECT_EQ(plain.actions, r.actions);
}

TEST(MatchRunnerTest, EverySeatHearsEveryBatchInOrder) {
	auto a = std::make_shared<Recorder>();
	auto b = std::make_shared<Recorder>();
	const auto r = MatchRunner::play_round({a, b}, 4);
	ASSERT_TRUE(r.completed) << outcome_text(r);
	ASSERT_FALSE(a->batches.empty());
	EXPECT_EQ(a->batches.front().front()["type"], kadi::Events::CARDS_DEALT);
	EXPECT_EQ(a->batches, b->batches);
	Json all = Json::array();
	for (const Json& batch : a->batches) {
		for (const Json& e : batch) {
			all.push_back(e);
		}
	}
	// The batches joined in order must equal the full event log: nothing dropped, repeated or
	// moved.
	EXPECT_EQ(all, r.events);
	// The deal is a batch of its own and each action adds one, so a round of 30 actions is heard
	// as 31 batches.
	EXPECT_EQ(a->batches.size(), r.actions.size() + 1);

	auto c = std::make_shared<Recorder>();
	auto d = std::make_shared<Recorder>();
	HouseRules low;
	low.match_score_threshold = 30;
	const auto m = MatchRunner::play_match({c, d}, 4, low);
	ASSERT_TRUE(m.completed) << outcome_text(m);
	int deals = 0;
	for (const Json& batch : c->batches) {
		// The emptiness test guards front(). A deal counts only as the first event of its batch,
		// so one tucked into the batch of the move before it would make the totals differ.
		deals += !batch.empty() && batch.front()["type"] == kadi::Events::CARDS_DEALT ? 1 : 0;
	}
	EXPECT_EQ(deals, count_of(m.events, kadi::Events::CARDS_DEALT));
}

TEST(MatchRunnerTest, InteractiveSeatsAreAskedToo) {
	MatchRunner::Players people = {std::make_shared<kadi::Human>(), std::make_shared<kadi::Human>()};
	EXPECT_TRUE(MatchRunner::play_round(people, 2).completed);

	MatchRunner::Players peers = {std::make_shared<kadi::NetworkPeer>(), std::make_shared<kadi::NetworkPeer>()};
	const auto r = MatchRunner::play_round(peers, 2);
	EXPECT_FALSE(r.completed);
	// The peers' answer carries no action type, so the name after "unknown action" is empty. Only
	// this prefix is compared; the rest of the message may change freely.
	const std::string prefix = "player " + std::to_string(r.state.current) + " played an illegal move (unknown action: ): ";
	EXPECT_EQ(r.error.substr(0, prefix.size()), prefix) << r.error;
	EXPECT_TRUE(r.actions.empty());
	EXPECT_EQ(r.events.size(), 1u);
	// A refused move must leave no trace: the state equals a fresh deal with the same seed, the
	// log is empty and the deal is the only event.
	EXPECT_EQ(r.state.to_dict(), KadiEngine::new_round(2, HouseRules{}, 2).state.to_dict());
}

// The cap counts accepted actions, so exactly 5 are logged. A match given the same cap stops with
// the same message.
TEST(MatchRunnerTest, TheActionCapStopsARound) {
	const auto r = MatchRunner::play_round(randoms(3), 6, HouseRules{}, 5);
	EXPECT_FALSE(r.completed);
	EXPECT_EQ(r.error, "hit the action cap without finishing");
	EXPECT_EQ(r.actions.size(), 5u);
	const auto m = MatchRunner::play_match(randoms(3), 6, HouseRules{}, 5);
	EXPECT_FALSE(m.completed);
	EXPECT_EQ(m.error, "hit the action cap without finishing");
}

TEST(MatchRunnerTest, TheRoundCapStopsAMatch) {
	// The highest threshold with hands of two cards gives short rounds and little scored in each,
	// so the round cap is reached before the match can end.
	HouseRules endless;
	endless.match_score_threshold = kadi::MAX_THRESHOLD;
	endless.hand_size = 2;
	const auto m = MatchRunner::play_match(randoms(2), 1, endless);
	EXPECT_FALSE(m.completed);
	EXPECT_EQ(m.error, "hit the round cap without finishing");
	// The next round is dealt as soon as one ends, before the cap is tested, so there is one deal
	// more than rounds driven.
	EXPECT_EQ(count_of(m.events, kadi::Events::CARDS_DEALT), MatchRunner::MAX_ROUNDS + 1);
	EXPECT_EQ(m.state.phase, Phase::PLAY);  // the round dealt after the last one driven
}

TEST(MatchRunnerTest, ARefusedLogEntryStopsTheReplay) {
	const auto played = MatchRunner::play_round(randoms(3), 21);
	ASSERT_TRUE(played.completed);
	ASSERT_GE(played.actions.size(), 4u);
	Json log = Json::array();
	for (std::size_t i = 0; i < 3; ++i) {
		log.push_back(played.actions[i]);
	}
	// Keeps the action but moves it to the next seat, so from seat 2 it goes to seat 0. The good
	// entry added after it shows that the replay stops rather than skipping ahead.
	Json bad = played.actions[3];
	bad["player"] = (bad["player"].get<int>() + 1) % 3;
	log.push_back(bad);
	log.push_back(played.actions[4]);
	const auto r = MatchRunner::replay(log, 3, 21);
	EXPECT_FALSE(r.completed);
	const std::string expected_prefix = "replay diverged at action 3: ";
	EXPECT_EQ(r.error.substr(0, expected_prefix.size()), expected_prefix);
	// Rebuilds the position after the three good entries and makes the bad move there directly.
	// The replay must pass on the engine's own words and keep just those three actions.
	const auto refusal = KadiEngine::apply_action(MatchRunner::replay(Json::array({log[0], log[1], log[2]}), 3, 21).state,
	                                              bad["player"].get<int>(), bad["action"]);
	EXPECT_FALSE(refusal.ok);
	EXPECT_EQ(r.error, expected_prefix + refusal.error);
	EXPECT_EQ(r.actions.size(), 3u);
}

TEST(MatchRunnerTest, OddLogsDoNotHurt) {
	Json no_player = Json::object();
	no_player["action"] = draw();
	Json text_player = Json::object();
	text_player["player"] = "x";
	text_player["action"] = draw();
	Json junk_action = Json::object();
	junk_action["player"] = 0;
	junk_action["action"] = Json::array({1, 2});
	// The logs run from no list at all, through lists of odd entries, to entries with a missing or
	// non-numeric player and an action that is not an object.
	for (const Json& log : {Json(), Json(5), Json("log"), Json::object(), Json::array({Json()}), Json::array({5}),
	                        Json::array({no_player}), Json::array({text_player}), Json::array({junk_action})}) {
		for (const auto& run : {MatchRunner::replay(log, 2, 1), MatchRunner::replay_match(log, 2, 1)}) {
			// An odd log may count as completed or not, but a run that does not complete has to
			// say why.
			if (!run.completed) {
				EXPECT_FALSE(run.error.empty()) << log.dump();
			}
		}
		// The result is not looked at; the call just has to return on the same input.
		MatchRunner::round_states(log, 2, 1);
	}
}

TEST(MatchRunnerTest, TheActorIsTheFirstCatcherInACatchWindow) {
	GameState s = TableFixture::build({{"7H"}, {"9D"}, {"4C"}}, "5H");
	s.current = 2;
	EXPECT_EQ(MatchRunner::actor_of(s), 2);
	s.phase = Phase::CATCH_WINDOW;
	// Seat 1 is put in before seat 0, so the expected 1 shows that the order of the list decides,
	// not the lowest seat, and that the current seat 2 is passed over.
	s.catch_candidates.push_back(1);
	s.catch_candidates.push_back(0);
	EXPECT_EQ(MatchRunner::actor_of(s), 1);
	// An open window without candidates has no actor; -1 must come back instead of a read from an
	// empty list.
	s.catch_candidates.clear();
	EXPECT_EQ(MatchRunner::actor_of(s), -1);
}

// Splits a match log with round_states, then rebuilds every later deal by hand from the round
// before it. A change to how the runner seeds or carries over a redeal has to be made here as
// well.
TEST(MatchRunnerTest, RoundStatesSplitAMatchLogAndTheRedealFollowsTheRules) {
	HouseRules rules;
	rules.match_score_threshold = 50;
	const auto played = MatchRunner::play_match(randoms(3), 17, rules);
	ASSERT_TRUE(played.completed) << outcome_text(played);
	const auto split = MatchRunner::round_states(played.actions, 3, 17, rules);
	const int rounds = count_of(played.events, kadi::Events::CARDS_DEALT);
	ASSERT_GE(rounds, 2);
	ASSERT_EQ(split.states.size(), static_cast<std::size_t>(rounds));
	ASSERT_EQ(split.starts.size(), split.states.size());
	EXPECT_EQ(split.starts[0], 0);
	EXPECT_EQ(split.states[0].to_dict(), KadiEngine::new_round(3, rules, 17).state.to_dict());
	for (std::size_t r = 1; r < split.starts.size(); ++r) {
		EXPECT_GT(split.starts[r], split.starts[r - 1]);
	}
	for (std::size_t r = 0; r + 1 < split.states.size(); ++r) {
		// Drive round r from its first state through its own entries to its end.
		GameState s = split.states[r];
		EXPECT_EQ(s.phase, Phase::PLAY);
		// The starts are indices into the match log, and round r owns those from its start up to
		// but not including the next. Starts of 0, 25 and 60 would give round 1 the entries 25 to
		// 59.
		for (int i = split.starts[r]; i < split.starts[r + 1]; ++i) {
			const Json& entry = played.actions[static_cast<std::size_t>(i)];
			s = must_apply(s, entry["player"].get<int>(), entry["action"]).state;
		}
		ASSERT_EQ(s.phase, Phase::ROUND_OVER);
		// The next round: seed drawn from the finished round's generator, numbering continued,
		// totals and eliminations carried.
		GameState finished = s;
		// Drawing a number advances the generator, so it is done on a copy and s stays as the
		// round left it.
		const auto seed = static_cast<std::int64_t>(finished.rng.next_u32());
		// The span needs bools side by side in memory, so the flags are copied into a plain array.
		// Just the three seats in play are passed on.
		bool out[kadi::MAX_SEATS] = {};
		for (int seat = 0; seat < 3; ++seat) {
			out[seat] = s.eliminated[static_cast<std::size_t>(seat)];
		}
		auto next = KadiEngine::new_round(3, rules, seed, s.seq, std::span<const bool>(out, 3));
		// The new deal is not given the totals, so they are copied in before the comparison.
		next.state.scores = s.scores;
		EXPECT_EQ(split.states[r + 1].to_dict(), next.state.to_dict()) << "round " << r + 1;
	}
	// A refused entry ends the gathering there.
	Json cut = Json::array();
	// The cut log holds the whole first round and then one bogus entry. Finishing that round deals
	// the second, so two states are gathered before the refusal.
	for (int i = 0; i < split.starts[1]; ++i) {
		cut.push_back(played.actions[static_cast<std::size_t>(i)]);
	}
	Json bad = Json::object();
	bad["player"] = 0;
	bad["action"] = action("bogus");
	cut.push_back(bad);
	const auto partial = MatchRunner::round_states(cut, 3, 17, rules);
	EXPECT_EQ(partial.states.size(), 2u);
}

}  // namespace
}  // namespace kadi_test
