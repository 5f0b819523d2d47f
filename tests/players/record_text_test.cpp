// The capture's text written straight from typed values must be, byte for byte, the sorted
// one-tab dump of the dictionary form the same value has elsewhere: every event type with every
// payload field set, the seat views and listings met along seeded random playouts, moves with
// demands, and a bot's decision report with its beliefs at every step of whole bot rounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/events.h"
#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "platform/json.h"
#include "platform/rng.h"
#include "players/bot.h"
#include "players/match_runner.h"
#include "players/record_text.h"

namespace kadi_test {
namespace {

using kadi::Card;
using kadi::Event;
using kadi::EventList;
using kadi::EventType;
using kadi::GameState;
using kadi::HouseRules;
using kadi::Json;
using kadi::KadiEngine;
using kadi::LegalMoves;
using kadi::MoveList;
using kadi::RecordText;

std::string dumped(const Json& value) { return kadi::sorted(value).dump(1, '\t'); }

template <typename Write>
std::string written(Write&& write) {
	RecordText out;
	write(out);
	return std::string(out.text());
}

// One event of the type with every field away from its default, lists of one to three entries.
EventList event_of(EventType type, bool flag) {
	EventList events;
	Event& e = events.add(type, 41);
	e.player = 2;
	e.a = 3;
	e.b = -4;
	e.c = 1;
	e.card = kadi::parse_card("QH").value_or(kadi::NO_CARD);
	e.suit = kadi::SUIT_D;
	e.reason = kadi::KadiReason::FALSE_CALL;
	e.flag = flag;
	const std::vector<int> first = {5, 0, 12};
	const std::vector<int> second = {1};
	const std::vector<int> third = {2, 7};
	e.lists[0] = events.store(std::span<const int>(first));
	e.lists[1] = events.store(std::span<const int>(second));
	e.lists[2] = events.store(std::span<const int>(third));
	return events;
}

TEST(RecordText, EveryEventTypeIsWrittenAsItsSortedDictionary) {
	for (int t = 0; t < static_cast<int>(EventType::EVENT_TYPE_NB); ++t) {
		for (bool flag : {false, true}) {
			const EventList events = event_of(static_cast<EventType>(t), flag);
			SCOPED_TRACE(std::string(kadi::Events::name(static_cast<EventType>(t))) + (flag ? " flagged" : ""));
			EXPECT_EQ(written([&](RecordText& out) { kadi::write_events(out, events); }), dumped(events.to_json()));
		}
	}
	EXPECT_EQ(written([](RecordText& out) { kadi::write_events(out, EventList{}); }), "[]");
}

TEST(RecordText, MovesWithDemandsAreWrittenAsTheirDictionaries) {
	const std::vector<Card> aces = {kadi::parse_card("AS").value(), kadi::parse_card("AH").value()};
	const Card queen = kadi::parse_card("QC").value();
	for (kadi::MoveType type : {kadi::MoveType::PLAY, kadi::MoveType::DRAW, kadi::MoveType::CALL_KADI,
	                            kadi::MoveType::CATCH, kadi::MoveType::ACCEPT_SKIP, kadi::MoveType::PASS}) {
		for (int demand = 0; demand < 4; ++demand) {
			kadi::Move move{type, aces};
			move.demand_suit = (demand & 1) != 0 ? kadi::SUIT_C : kadi::SUIT_NONE;
			move.demand_card = (demand & 2) != 0 ? queen : kadi::NO_CARD;
			SCOPED_TRACE(kadi::compact(kadi::move_to_json(move)));
			EXPECT_EQ(written([&](RecordText& out) { kadi::write_move(out, move); }), dumped(kadi::move_to_json(move)));
		}
	}
	const kadi::Move empty_play{kadi::MoveType::PLAY, {}};
	EXPECT_EQ(written([&](RecordText& out) { kadi::write_move(out, empty_play); }), dumped(kadi::move_to_json(empty_play)));
}

HouseRules odd_rules() {
	HouseRules rules;
	rules.knockout = true;
	rules.cardless_play = false;
	rules.pick_and_play = false;
	rules.specials_can_finish = true;
	return rules;
}

// Seeded uniform random playouts: at every step the views of the actor and of the seat after it,
// and the actor's listing, against their dictionary forms.
TEST(RecordText, ViewsAndListingsAlongRandomPlayoutsAreTheirSortedDictionaries) {
	constexpr int MAX_STEPS = 600;
	int compared = 0;
	for (const HouseRules& rules : {HouseRules{}, odd_rules()}) {
		for (int seats = 2; seats <= 4; ++seats) {
			for (std::int64_t seed = 1; seed <= 6; ++seed) {
				KadiEngine::Result dealt = KadiEngine::new_round(seats, rules, seed);
				GameState state = dealt.state;
				kadi::Rng pick(seed * 7 + seats);
				MoveList legal;
				for (int step = 0; step < MAX_STEPS; ++step) {
					if (state.phase == kadi::Phase::ROUND_OVER || state.phase == kadi::Phase::MATCH_OVER) {
						break;
					}
					const int actor = kadi::MatchRunner::actor_of(state);
					LegalMoves::enumerate(state, actor, legal);
					ASSERT_FALSE(legal.empty());
					for (int seat : {actor, (actor + 1) % seats}) {
						Json view = state.view_for(seat);
						view.erase(std::string(kadi::state_keys::HAND));
						ASSERT_EQ(written([&](RecordText& out) { kadi::write_public_view(out, state, seat); }), dumped(view))
							<< "seed " << seed << " step " << step << " seat " << seat << "\n"
							<< kadi::compact(state.to_dict());
					}
					ASSERT_EQ(written([&](RecordText& out) { kadi::write_moves(out, legal); }), dumped(legal.to_json()))
						<< kadi::compact(state.to_dict());
					++compared;
					const kadi::Move move = legal[static_cast<std::size_t>(
						pick.range(0, static_cast<std::int64_t>(legal.size()) - 1))];
					KadiEngine::Result next = KadiEngine::apply_action(state, actor, kadi::move_to_json(move));
					ASSERT_TRUE(next.ok) << next.error;
					state = std::move(next.state);
				}
			}
		}
	}
	EXPECT_GT(compared, 1000);
}

// Checks every bot decision of a run as it is recorded: the written report is the report that
// explaining it gives.
class ReportCheck final : public kadi::RunRecorder {
public:
	void round_dealt(const GameState&) override {}
	void round_ended(const GameState&) override {}
	void action_applied(const GameState& before, int actor, const MoveList& legal, const Json&,
	                    const kadi::ParsedAction* chosen, kadi::Player& player, const EventList&, const Json&) override {
		auto* bot = dynamic_cast<kadi::Bot*>(&player);
		ASSERT_NE(bot, nullptr);
		ASSERT_NE(chosen, nullptr) << "a bot takes the typed road";
		const std::string text = written([&](RecordText& out) { bot->write_last_report(out, legal); });
		ASSERT_EQ(text, dumped(bot->explain_last(legal.to_json())))
			<< "actor " << actor << "\n" << kadi::compact(before.to_dict());
		++checked;
		demands += text.find("\"demand_") != std::string::npos ? 1 : 0;
	}
	int checked = 0;
	int demands = 0;
};

TEST(RecordText, ABotsWrittenReportIsItsExplainedReportAtEveryStep) {
	ReportCheck check;
	for (int seats = 2; seats <= 4; ++seats) {
		for (std::int64_t seed = 30; seed < 36; ++seed) {
			kadi::MatchRunner::Players players;
			const auto roster = kadi::Bot::full_roster_for(seed);
			for (int s = 0; s < seats; ++s) {
				players.push_back(std::make_shared<kadi::Bot>("Seat" + std::to_string(s),
				                                              roster[static_cast<std::size_t>(s)].style));
			}
			const auto outcome = kadi::MatchRunner::play_match(players, seed, HouseRules{}, kadi::MatchRunner::MAX_ACTIONS,
			                                                   false, false, &check);
			ASSERT_TRUE(outcome.completed) << outcome.error;
		}
	}
	EXPECT_GT(check.checked, 1000);
	// The report's rarer part was met: demands on Ace plays.
	EXPECT_GT(check.demands, 0);
}

TEST(RecordText, AnEmptyBotReportAndEmptyContainers) {
	const kadi::Bot fresh("Fresh");
	MoveList none;
	EXPECT_EQ(written([&](RecordText& out) { fresh.write_last_report(out, none); }), "{}");
	EXPECT_EQ(written([&](RecordText& out) { out.cards({}); }), "[]");
	EXPECT_EQ(written([&](RecordText& out) {
		          out.begin_object();
		          out.key("a");
		          out.begin_array();
		          out.end_array();
		          out.end_object();
	          }),
	          dumped(Json{{"a", Json::array()}}));
}

}  // namespace
}  // namespace kadi_test
