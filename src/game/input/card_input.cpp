// The local player's touches on the hand and the discard slot, the selection they build, and the
// door from a settled selection to a play.
#include <algorithm>

#include "engine/cards.h"
#include "engine/legal_moves.h"
#include "engine/moves.h"
#include "game/input/input_keys.h"
#include "game/input/table_input.h"
#include "game/ui/motion.h"
#include "game/widgets/card_view.h"
#include "game/widgets/drop_zone.h"
#include "locale/strings.h"

namespace kadi {

namespace {

// A refused press shakes the card this hard on the player's own turn, and half as hard otherwise.
constexpr double SHAKE_OWN_TURN = 1.0;
constexpr double SHAKE_OFF_TURN = 0.5;

bool is_play(const Json& move) { return json_string(member(move, action_keys::TYPE)) == LegalMoves::PLAY; }

}  // namespace

TableInput::Facts TableInput::_facts() const { return _facts_source ? _facts_source() : Facts{}; }

void TableInput::_refresh() {
	if (_refresh_hook) {
		_refresh_hook();
	} else {
		_refresh_chain_choices();
	}
}

// ---- Wiring ---------------------------------------------------------------------------------

void TableInput::attach_card(CardView* card) {
	if (card == nullptr) {
		return;
	}
	QPointer<CardView> guarded(card);
	connect(card, &CardView::pressed, this, [this, guarded] {
		if (guarded) {
			on_card_pressed(guarded->code());
		}
	});
	connect(card, &CardView::refused, this, [this, guarded] { _on_card_refused(guarded.data()); });
	connect(card, &CardView::hold_committed, this, &TableInput::_on_card_hold_committed);
}

void TableInput::attach_drop_zone(DropZone* zone) {
	if (zone == nullptr) {
		return;
	}
	connect(zone, &DropZone::card_dropped, this, &TableInput::on_card_dropped);
}

Selection::CardSet TableInput::live_cards() const {
	if (_selected.empty()) {
		return Selection::openers(_my_moves());
	}
	Selection::CardSet live = _extenders();
	live.insert(_selected.begin(), _selected.end());
	return live;
}

bool TableInput::is_live(const std::string& code) const { return live_cards().count(code) > 0; }

void TableInput::clear_selection() {
	_selected.clear();
	_just_picked.clear();
	++_pick_generation;
}

bool TableInput::on_cancel_key() {
	if (_chooser_mode != input_keys::MODE_DEMAND) {
		return false;
	}
	_cancel_demand();
	return true;
}

// ---- Queries over the legal moves -----------------------------------------------------------

Json TableInput::_my_moves() const {
	Json legal = _facts().legal;
	return legal.is_array() ? legal : Json::array();
}

Json TableInput::_plays_starting_with(const std::string& code) const {
	return Selection::starting_with(_my_moves(), code);
}

bool TableInput::_is_prefix(const Selection::Pick& cards) const { return Selection::is_prefix(_my_moves(), cards); }

Json TableInput::_exact_move(const Selection::Pick& cards) const { return Selection::exact(_my_moves(), cards); }

Selection::CardSet TableInput::_extenders() const { return Selection::extenders(_my_moves(), _selected); }

bool TableInput::_hangs_question(const Json& move) {
	const Selection::Pick cards = Selection::cards_of(move);
	return !cards.empty() && Cards::is_question(cards.back());
}

Json TableInput::_offered(const Json& move) const {
	if (!is_play(move)) {
		return Json::object();
	}
	const Selection::Pick cards = Selection::cards_of(move);
	if (cards.empty()) {
		return Json::object();
	}
	return Selection::exact(_my_moves(), cards);
}

// ---- Selection ------------------------------------------------------------------------------

void TableInput::_set_selection(const Selection::Pick& cards) {
	Selection::Pick picked;
	for (const std::string& code : cards) {
		if (std::find(_selected.begin(), _selected.end(), code) == _selected.end()) {
			picked.push_back(code);
		}
	}
	_just_picked = picked;
	_selected = cards;
	++_pick_generation;
	// Putting cards back is silent.
	if (!picked.empty()) {
		_feel(input_keys::HAPTIC_PICK);
	}
	_refresh();
}

void TableInput::_on_card_pressed(const std::string& code) {
	emit toolbar_guard_requested(PALM_GUARD_SECONDS);
	emit presence_noted();
	// A picked card goes back with every card picked after it.
	const auto found = std::find(_selected.begin(), _selected.end(), code);
	if (found != _selected.end()) {
		_set_selection(Selection::Pick(_selected.begin(), found));
		return;
	}
	Selection::Pick extended = _selected;
	extended.push_back(code);
	if (_is_prefix(extended)) {
		_set_selection(extended);
		return;
	}
	// The card does not continue the pick: start over from it.
	const Json options = _plays_starting_with(code);
	if (options.empty()) {
		return;
	}
	if (options.size() == 1 && !_hangs_question(options[0])) {
		const Json only = options[0];
		_set_selection({});
		_choose_play(only);
		return;
	}
	_set_selection({code});
}

void TableInput::_on_card_dropped(const std::string& code) {
	emit toolbar_guard_requested(PALM_GUARD_SECONDS);
	if (std::find(_selected.begin(), _selected.end(), code) != _selected.end()) {
		_play_selection();
		return;
	}
	const Json options = _plays_starting_with(code);
	if (options.empty()) {
		return;
	}
	if (options.size() == 1 && !_hangs_question(options[0])) {
		const Json only = options[0];
		_set_selection({});
		_choose_play(only);
		return;
	}
	_set_selection({code});
}

void TableInput::_play_selection() {
	// Only a whole play is laid by a drop, never the start of a longer one.
	const Json move = _exact_move(_selected);
	if (move.empty()) {
		return;
	}
	_set_selection({});
	_choose_play(move);
}

void TableInput::_on_card_refused(CardView* card) {
	emit toolbar_guard_requested(PALM_GUARD_SECONDS);
	if (card == nullptr) {
		return;
	}
	const bool own_turn = _facts().my_turn;
	if (motion::is_on()) {
		card->shake(own_turn ? SHAKE_OWN_TURN : SHAKE_OFF_TURN);
	}
	if (own_turn) {
		_feel(input_keys::HAPTIC_NOPE);
	}
}

void TableInput::_on_card_hold_committed() {
	_feel(input_keys::HAPTIC_HOLD);
	emit toolbar_guard_requested(PALM_GUARD_SECONDS);
}

void TableInput::_feel(std::string_view pattern) { motion::play_haptic(pattern); }

// ---- The door to a play ---------------------------------------------------------------------

void TableInput::_choose_play(const Json& move) {
	// Only what the legal moves offer goes on, and as they offer it (enumerated plays carry no
	// demand; a demand is added below or not at all).
	const Json offered = _offered(move);
	if (offered.empty()) {
		return;
	}
	const Selection::Pick cards = Selection::cards_of(offered);
	const auto aces = std::count_if(cards.begin(), cards.end(), [](const std::string& c) { return Cards::is_ace(c); });
	// On an owed penalty an Ace only blocks it, and asks for nothing.
	if (aces == 0 || _facts().penalty_stack > 0) {
		_announce(offered);
		return;
	}
	if (aces >= 2) {
		Json ranks = Json::array();
		for (std::string_view rank : Cards::RANKS) {
			Json choice = Json::object();
			choice[input_keys::CHOICE_TEXT] = rank == Cards::RANKS[RANK_T] ? input_keys::TEN_SHOWN : rank;
			choice[input_keys::CHOICE_VALUE] = rank;
			ranks.push_back(std::move(choice));
		}
		QPointer<TableInput> self(this);
		_open_choice_chooser(Strings::text(input_keys::CHOOSE_RANK), ranks, [self, offered](const Json& rank) {
			if (!self) {
				return;
			}
			Json suits = Json::array();
			for (std::string_view suit : Cards::SUITS) {
				Json choice = Json::object();
				choice[input_keys::CHOICE_SUIT] = suit;
				choice[input_keys::CHOICE_VALUE] = suit;
				suits.push_back(std::move(choice));
			}
			const std::string rank_letter = json_string(rank);
			self->_open_choice_chooser(Strings::text(input_keys::CHOOSE_CARD_SUIT), suits,
			                           [self, offered, rank_letter](const Json& suit) {
				                           if (!self) {
					                           return;
				                           }
				                           Json asked = offered;
				                           asked[action_keys::DEMAND_CARD] = rank_letter + json_string(suit);
				                           self->_announce(std::move(asked));
			                           });
		});
		return;
	}
	Json options = Json::array();
	for (std::string_view suit : Cards::SUITS) {
		Json asked = offered;
		asked[action_keys::DEMAND_SUIT] = suit;
		options.push_back(std::move(asked));
	}
	QPointer<TableInput> self(this);
	_open_chooser(Strings::text(input_keys::CHOOSE_SUIT), options, [self](const Json& asked) {
		if (self) {
			self->_announce(asked);
		}
	});
}

void TableInput::_announce(Json move) {
	// A chooser's pick comes late: the play must still be on offer, demand and all, when it goes.
	const Json offered = _offered(move);
	if (offered.empty()) {
		_close_chooser();
		return;
	}
	const std::string suit = json_string(member(move, action_keys::DEMAND_SUIT));
	const std::string card = json_string(member(move, action_keys::DEMAND_CARD));
	Json chosen = offered;
	if (!suit.empty()) {
		chosen[action_keys::DEMAND_SUIT] = suit;
	} else if (!card.empty()) {
		chosen[action_keys::DEMAND_CARD] = card;
	}
	clear_selection();
	_close_chooser();
	emit move_chosen(chosen);
}

QCoro::Task<> TableInput::_play_at_frame_end(Json move) {
	QPointer<TableInput> self(this);
	const int generation = _pick_generation;
	co_await motion::next_frame();
	if (!self || self->_pick_generation != generation || !self->_chooser_mode.empty()) {
		co_return;
	}
	self->_choose_play(move);
	// A demand chooser opened instead: the hand shows nothing picked behind it.
	if (self && self->_chooser_mode == input_keys::MODE_DEMAND) {
		self->_refresh();
	}
}

}  // namespace kadi
