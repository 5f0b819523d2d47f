// Random playouts over many seeds, seat counts and rule sets. At every step: the clone equals the
// original, the dictionary form round-trips (directly and through JSON text), only the actor is
// offered moves and every offered move is accepted, the typed and dictionary roads agree, a foreign
// seat is refused without a trace, every card lies in one place, and the events keep their numbering
// and their privacy. Failures print the config, seed, step, move and the state's JSON.
#include <map>
#include <set>
#include <sstream>

#include "engine/engine_test_support.h"

namespace kadi_test {
namespace {

using kadi::EventList;
using kadi::Move;
using kadi::MoveList;
using kadi::MoveType;
using kadi::Phase;

struct PlayoutConfig {
	std::string name;
	int seats;
	HouseRules rules;
	bool whole_match;
	int games;
	bool may_stall = false;
	// Random play under these rules has a long tail of round lengths.
	int max_actions = 4000;
};

HouseRules strict_rules() {
	HouseRules r;
	r.auto_enforce_kadi = true;
	return r;
}

HouseRules small_rules() {
	HouseRules r;
	r.deck_count = 1;
	r.hand_size = 5;
	return r;
}

HouseRules knockout_rules() {
	HouseRules r;
	r.knockout = true;
	r.match_score_threshold = 40;
	return r;
}

// Most switches turned the other way, with fines that bite.
HouseRules variant_rules() {
	HouseRules r;
	r.penalties_stackable = false;
	r.jk_chainable = false;
	r.jk_extra_turn_in_heads_up = false;
	r.cardless_play = false;
	r.kadi_grace_turns = 0;
	r.kadi_false_fine = 1;
	r.kadi_broken_fine = 1;
	r.kadi_catch_fine = 2;
	r.kadi_declare_window = false;
	r.jokers_per_deck = 3;
	return r;
}

// Singles only, on a table that recycles nothing: rounds may run dry and never end, which the
// rules allow, so this one stops at its cap without failing.
HouseRules dry_rules() {
	HouseRules r;
	r.allow_multi_play = false;
	r.reshuffle_discard_on_empty = false;
	r.pick_and_play = false;
	r.kadi_late_fine = 0;
	return r;
}

HouseRules specials_rules() {
	HouseRules r;
	r.specials_can_finish = true;
	r.penalty_two = 0;
	r.bluff_chain_min = 1;
	r.bluff_max_hand = 6;
	r.deck_count = 3;
	r.match_score_threshold = 60;
	return r;
}

std::vector<PlayoutConfig> configs() {
	std::vector<PlayoutConfig> out;
	for (int seats : {2, 3, 4}) {
		const std::string n = std::to_string(seats);
		out.push_back({"defaults_" + n, seats, HouseRules{}, false, 40});
		out.push_back({"strict_" + n, seats, strict_rules(), false, 25});
		out.push_back({"one_deck_hands_of_5_" + n, seats, small_rules(), false, 25});
		out.push_back({"knockout_match_" + n, seats, knockout_rules(), true, 6});
		out.push_back({"variant_" + n, seats, variant_rules(), false, 20, false, 20000});
		out.push_back({"specials_match_" + n, seats, specials_rules(), true, 4});
		out.push_back({"dry_singles_" + n, seats, dry_rules(), false, 10, true});
	}
	return out;
}

const std::set<std::string> FORBIDDEN_KEYS = {"hand", "hands", "draw_pile", "discard_pile", "rng_seed", "rng_state"};

// Event types seen over all playouts, checked for coverage at the end.
std::map<std::string, int>& seen_types() {
	static std::map<std::string, int> seen;
	return seen;
}

void collect_strings(const Json& value, std::vector<std::string>& out) {
	if (value.is_string()) {
		out.push_back(value.get<std::string>());
	} else if (value.is_array() || value.is_object()) {
		for (const Json& v : value) {
			collect_strings(v, out);
		}
	}
}

class Playout {
public:
	Playout(const PlayoutConfig& config, std::int64_t seed) : _config(config), _seed(seed), _chooser(seed * 7919 + 17) {}

	void run() {
		EventList deal;
		KadiEngine::new_round(_state, deal, _config.seats, _config.rules, _seed);
		if (!check_events(deal, 0)) {
			return;
		}
		for (int round = 0; round < 50; ++round) {
			if (!play_round()) {
				return;
			}
			if (_state.phase == Phase::MATCH_OVER || !_config.whole_match) {
				break;
			}
			ASSERT_EQ(_state.phase, Phase::ROUND_OVER) << context(Json());
			redeal();
		}
		if (_config.whole_match) {
			EXPECT_EQ(_state.phase, Phase::MATCH_OVER) << context(Json());
			if (_config.rules.knockout) {
				EXPECT_EQ(_state.alive_count(), 1) << context(Json());
			}
		}
	}

private:
	std::string context(const Json& move) const {
		std::ostringstream out;
		out << "config " << _config.name << " seed " << _seed << " round " << _round << " step " << _step
		    << "\nmove " << kadi::compact(move) << "\nstate " << state_text(_state);
		return out.str();
	}

	int actor() const {
		if (_state.phase == Phase::CATCH_WINDOW) {
			return _state.catch_candidates.empty() ? -1 : _state.catch_candidates[0];
		}
		return _state.current;
	}

	// The match runner's redeal: totals and eliminations carry over, the seed comes from the finished
	// round's generator, the sequence goes on.
	void redeal() {
		GameState finished = _state;
		const auto seed = static_cast<std::int64_t>(finished.rng.next_u32());
		bool flags[kadi::MAX_SEATS] = {};
		for (int s = 0; s < _config.seats; ++s) {
			flags[s] = finished.eliminated[static_cast<std::size_t>(s)];
		}
		EventList deal;
		KadiEngine::new_round(_state, deal, _config.seats, finished.shared_rules(), seed, finished.seq,
		                      std::span<const bool>(flags, static_cast<std::size_t>(_config.seats)));
		_state.scores = finished.scores;
		++_round;
		EXPECT_EQ(_state.card_total(), _config.rules.total_deck_size());
		check_events(deal, 0);
	}

	bool play_round() {
		_step = 0;
		_face_up.clear();
		_face_up.insert(kadi::card_code(_state.top_card()));
		while (_state.phase == Phase::PLAY || _state.phase == Phase::CATCH_WINDOW) {
			if (_step >= (_config.may_stall ? 600 : _config.max_actions)) {
				if (_config.may_stall) {
					return false;
				}
				ADD_FAILURE() << "no end after " << _step << " actions\n" << context(Json());
				return false;
			}
			if (!check_step()) {
				return false;
			}
			++_step;
		}
		const int winner = _state.winner;
		EXPECT_GE(winner, 0) << context(Json());
		if (winner >= 0) {
			EXPECT_TRUE(_state.hand_of(winner).empty()) << context(Json());
		}
		return !::testing::Test::HasFailure();
	}

	bool check_step() {
		const Json before = _state.to_dict();
		// Clone and dictionary round trips.
		EXPECT_TRUE(_state.clone() == _state) << context(Json());
		EXPECT_EQ(_state.clone().to_dict(), before) << context(Json());
		const auto back = GameState::from_dict(before);
		EXPECT_TRUE(back.has_value() && back->to_dict() == before) << context(Json());
		EXPECT_TRUE(back.has_value() && *back == _state) << context(Json());
		const auto parsed = kadi::parse_json(kadi::compact(before));
		EXPECT_TRUE(parsed.has_value()) << context(Json());
		if (parsed) {
			const auto text_back = GameState::from_dict(*parsed);
			EXPECT_TRUE(text_back.has_value() && text_back->to_dict() == before) << context(Json());
		}
		// Every card in exactly one place.
		EXPECT_EQ(_state.card_total(), _config.rules.total_deck_size()) << context(Json());
		EXPECT_TRUE(_state.is_consistent()) << context(Json());

		// Only the actor is offered moves.
		const int who = actor();
		EXPECT_GE(who, 0) << context(Json());
		if (who < 0) {
			return false;
		}
		for (int seat = 0; seat < _config.seats; ++seat) {
			LegalMoves::enumerate(_state, seat, _moves);
			if (seat == who) {
				EXPECT_FALSE(_moves.empty()) << "the actor " << seat << " has no move\n" << context(Json());
			} else {
				EXPECT_TRUE(_moves.empty()) << "seat " << seat << " is offered " << kadi::compact(_moves.to_json())
				                            << "\n" << context(Json());
			}
		}
		LegalMoves::enumerate(_state, who, _moves);
		if (_moves.empty()) {
			return false;
		}
		const Json listed = LegalMoves::enumerate(_state, who);
		EXPECT_EQ(listed, _moves.to_json()) << context(Json());

		// The view hides what it must.
		const Json view = _state.view_for(who);
		for (const char* key : {"hands", "draw_pile", "discard_pile", "rng_seed", "rng_state", "seq"}) {
			EXPECT_FALSE(view.contains(key)) << key << "\n" << context(Json());
		}
		EXPECT_EQ(view["hand"], kadi::cards_to_json(_state.hand_of(who))) << context(Json());

		// Every listed move is accepted, and none is listed twice.
		for (std::size_t i = 0; i < _moves.size(); ++i) {
			const Move m = _moves[i];
			_events.clear();
			const auto step = KadiEngine::apply(_state, _scratch, who, m, _events);
			EXPECT_TRUE(step.ok()) << "refused " << kadi::refusal_text(step.refusal) << "\n"
			                       << context(kadi::move_to_json(m));
			for (std::size_t j = 0; j < i; ++j) {
				EXPECT_FALSE(kadi::same_move(m, _moves[j])) << "listed twice\n" << context(kadi::move_to_json(m));
			}
		}

		// Choose one, maybe with a demand, and apply it on both roads.
		Move chosen = _moves[choose(who)];
		add_demand(chosen);
		const Json action = kadi::move_to_json(chosen);

		// Another seat sending the same thing is refused and changes nothing.
		const int other = (who + 1 + static_cast<int>(_chooser.range(0, _config.seats - 2))) % _config.seats;
		if (other != who) {
			const auto refused = KadiEngine::apply_action(_state, other, action);
			EXPECT_FALSE(refused.ok) << "seat " << other << " acted for " << who << "\n" << context(action);
			EXPECT_EQ(refused.state.to_dict(), before) << context(action);
			EXPECT_TRUE(refused.events.empty()) << context(action);
		}

		_events.clear();
		const auto step = KadiEngine::apply(_state, _next, who, chosen, _events);
		EXPECT_TRUE(step.ok()) << context(action);
		const auto dict = KadiEngine::apply_action(_state, who, action);
		EXPECT_TRUE(dict.ok) << dict.error << "\n" << context(action);
		EXPECT_TRUE(dict.state == _next) << context(action);
		EXPECT_EQ(dict.events, _events.to_json()) << context(action);
		// A move taken from the listing skips the test of its cards and must end the same.
		kadi::EventList listed_events;
		const auto listed_step = KadiEngine::apply_listed(_state, _scratch, who, chosen, listed_events);
		EXPECT_TRUE(listed_step.ok()) << context(action);
		EXPECT_TRUE(_scratch == _next) << "the listed road ends elsewhere\n" << context(action);
		EXPECT_EQ(listed_events.to_json(), _events.to_json()) << context(action);
		EXPECT_EQ(_state.to_dict(), before) << "the previous state changed\n" << context(action);
		if (::testing::Test::HasFailure() || !step.ok()) {
			return false;
		}
		const std::int64_t first_seq = _state.seq + 1;
		_last_move = action;
		_state = _next;
		return check_events(_events, first_seq);
	}

	// Random, but leaning towards plays and finishes so that rounds end: uniform choices alone
	// draw so often that a round can run for thousands of actions.
	std::size_t choose(int who) {
		std::vector<std::size_t> plays;
		std::vector<std::size_t> finishes;
		for (std::size_t i = 0; i < _moves.size(); ++i) {
			if (_moves[i].type == MoveType::PLAY) {
				plays.push_back(i);
				if (_moves[i].cards.size() == _state.hand_of(who).size()) {
					finishes.push_back(i);
				}
			}
		}
		const auto any_of = [this](const std::vector<std::size_t>& list) {
			return list[static_cast<std::size_t>(_chooser.range(0, static_cast<std::int64_t>(list.size()) - 1))];
		};
		if (!finishes.empty() && _chooser.range(0, 9) < 9) {
			return any_of(finishes);
		}
		if (!plays.empty() && _chooser.range(0, 9) < 8) {
			return any_of(plays);
		}
		// Calls outside a window are rare: a false call's fine keeps hands from shrinking.
		std::vector<std::size_t> others;
		std::size_t call_at = _moves.size();
		for (std::size_t i = 0; i < _moves.size(); ++i) {
			if (_moves[i].type == MoveType::CALL_KADI) {
				call_at = i;
			} else {
				others.push_back(i);
			}
		}
		const bool in_window = _state.declare_pending == who;
		if (call_at < _moves.size() && (others.empty() || _chooser.range(0, 9) < (in_window ? 6 : 1))) {
			return call_at;
		}
		return any_of(others);
	}

	void add_demand(Move& move) {
		if (move.type != MoveType::PLAY) {
			return;
		}
		int aces = 0;
		for (Card c : move.cards) {
			aces += kadi::is_ace(c) ? 1 : 0;
		}
		if (aces == 0 || _chooser.range(0, 2) == 0) {
			return;
		}
		if (aces >= 2 && _chooser.range(0, 1) == 0) {
			move.demand_card = static_cast<Card>(_chooser.range(0, 51));
		} else {
			move.demand_suit = static_cast<kadi::Suit>(_chooser.range(0, kadi::SUIT_NB - 1));
		}
	}

	// Numbering, privacy and the face-up rule for one batch.
	bool check_events(const EventList& events, std::int64_t first_seq) {
		const Json batch = events.to_json();
		std::int64_t expected = first_seq;
		for (const Json& e : batch) {
			const std::string type = e["type"].get<std::string>();
			++seen_types()[type];
			const std::int64_t seq = e["seq"].get<std::int64_t>();
			if (expected == 0) {
				expected = seq;  // a deal: numbering goes on from the last round
				EXPECT_EQ(seq, _last_seq + 1) << context(_last_move);
			}
			EXPECT_EQ(seq, expected) << "event " << kadi::compact(e) << "\n" << context(_last_move);
			EXPECT_GT(seq, _last_seq) << context(_last_move);
			_last_seq = seq;
			expected = seq + 1;
			for (const auto& key : keys_of(e)) {
				EXPECT_EQ(FORBIDDEN_KEYS.count(key), 0u) << kadi::compact(e);
			}
			if (type == kadi::Events::CARDS_DRAWN) {
				EXPECT_EQ(keys_of(e), (std::vector<std::string>{"seq", "type", "player", "count"})) << kadi::compact(e);
			}
			if (type == kadi::Events::CARD_PLAYED) {
				for (const Json& c : e["cards"]) {
					_face_up.insert(c.get<std::string>());
				}
			} else if (type == kadi::Events::CARD_DEMANDED) {
				_face_up.insert(e["card"].get<std::string>());
			} else if (type == kadi::Events::CARDS_DEALT) {
				_face_up.insert(e["top"].get<std::string>());
			}
			std::vector<std::string> strings;
			collect_strings(e, strings);
			for (const auto& s : strings) {
				if (kadi::parse_card(s).has_value()) {
					EXPECT_EQ(_face_up.count(s), 1u) << "card " << s << " was never face up: " << kadi::compact(e)
					                                 << "\n" << context(_last_move);
				}
			}
		}
		return !::testing::Test::HasFailure();
	}

	const PlayoutConfig& _config;
	std::int64_t _seed;
	kadi::Rng _chooser;
	GameState _state;
	GameState _next;
	GameState _scratch;
	MoveList _moves;
	EventList _events;
	std::set<std::string> _face_up;
	std::int64_t _last_seq = 0;
	Json _last_move;
	int _round = 0;
	int _step = 0;
};

void PrintTo(const PlayoutConfig& config, std::ostream* out) { *out << config.name; }

class PlayoutTest : public ::testing::TestWithParam<PlayoutConfig> {};

TEST_P(PlayoutTest, InvariantsHoldAtEveryStep) {
	const PlayoutConfig& config = GetParam();
	for (int g = 0; g < config.games && !HasFailure(); ++g) {
		Playout(config, 1000 + g * 37).run();
	}
}

INSTANTIATE_TEST_SUITE_P(RuleSets, PlayoutTest, ::testing::ValuesIn(configs()),
                         [](const ::testing::TestParamInfo<PlayoutConfig>& info) { return info.param.name; });

// Its own shorter playouts: ctest runs every test in a process of its own.
TEST(PlayoutCoverageTest, EveryKindOfEventOccurs) {
	seen_types().clear();
	for (const PlayoutConfig& config : configs()) {
		for (int g = 0; g < std::max(2, config.games / 4) && !HasFailure(); ++g) {
			Playout(config, 5000 + g * 41).run();
		}
	}
	for (const char* type : {"penalty_stacked", "penalty_forwarded", "penalty_blocked", "penalty_served",
	                         "question_answered", "question_unanswered", "suit_demanded", "direction_reversed",
	                         "player_skipped", "jack_kickback", "extra_turn", "kadi_called", "round_won",
	                         "card_demanded", "demand_satisfied", "demand_lapsed", "finish_held",
	                         "penalty_finish_held", "kadi_window_opened", "kadi_fined", "kadi_lapsed",
	                         "kadi_catch_window_opened", "kadi_caught", "kadi_catch_missed", "deck_reshuffled",
	                         "round_scored", "player_eliminated", "match_over", "cards_drawn", "turn_changed"}) {
		EXPECT_GT(seen_types()[type], 0) << type;
	}
	EXPECT_EQ(seen_types()["question_asked"], 0);
}

TEST(PlayoutDeterminismTest, TheSameSeedAndMovesGiveTheSameGame) {
	const auto run = [](std::int64_t seed) {
		GameState s;
		EventList events;
		KadiEngine::new_round(s, events, 3, HouseRules{}, seed);
		kadi::Rng chooser(seed);
		MoveList moves;
		GameState next;
		for (int i = 0; i < 4000 && (s.phase == Phase::PLAY || s.phase == Phase::CATCH_WINDOW); ++i) {
			const int who = s.phase == Phase::CATCH_WINDOW ? s.catch_candidates[0] : s.current;
			LegalMoves::enumerate(s, who, moves);
			const auto pick = static_cast<std::size_t>(chooser.range(0, static_cast<std::int64_t>(moves.size()) - 1));
			KadiEngine::apply(s, next, who, moves[pick], events);
			s = next;
		}
		return std::make_pair(s.to_dict(), events.to_json());
	};
	EXPECT_EQ(run(5), run(5));
	EXPECT_NE(run(5).first, run(6).first);
}

}  // namespace
}  // namespace kadi_test
