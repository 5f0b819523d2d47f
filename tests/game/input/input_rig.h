#pragma once
// A stage for the table's card input: a table-sized item in the test scene with a row of hand
// cards along the bottom and a discard slot near the top, the facts the input reads held in the
// rig, and every move, haptic pulse and toolbar guard the input gives recorded. The hand is
// marked the way the table's hand fan marks it: live cards pressable and draggable, the others
// disabled, picked ones selected.
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "engine/game_state.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"
#include "game/input/input_keys.h"
#include "game/input/table_input.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/widgets/card_view.h"
#include "game/widgets/drop_zone.h"
#include "game/widgets/selection.h"
#include "game/ui_fixture.h"

namespace kadi_test {

class InputRig : public UiTest {
protected:
	static constexpr double HAND_TOP = 700.0;
	static constexpr double HAND_CARD_TOP = 720.0;
	static constexpr double HAND_LEFT = 20.0;
	static constexpr double HAND_STEP = 112.0;

	void SetUp() override {
		UiTest::SetUp();
		stage = new kadi::KitItem;
		stage->set_size(QSizeF(720, 1100));
		scene->addItem(stage);
		facts.hand_top = HAND_TOP;
		input = new kadi::TableInput(stage, [this] { return facts; });
		input->set_refresh([this] {
			++refreshes;
			mark_hand();
			input->_refresh_chain_choices();
		});
		QObject::connect(input, &kadi::TableInput::move_chosen, input, [this](const kadi::Json& m) { chosen.push_back(m); });
		QObject::connect(input, &kadi::TableInput::toolbar_guard_requested, input,
		                 [this](double seconds) { guards.push_back(seconds); });
		kadi::motion::set_haptic_player([this](std::string_view p) { haptics.emplace_back(p); });
		pile = new kadi::DropZone(stage);
		pile->set_size(QSizeF(104, 156));
		pile->setPos(560, 30);
		input->attach_drop_zone(pile);
	}
	void TearDown() override {
		kadi::motion::set_haptic_player(nullptr);
		UiTest::TearDown();
	}

	// A real position: the moves are the engine's, for the seat given.
	void deal(const std::vector<std::vector<std::string>>& hands, std::string_view top, int seat = 0) {
		state = kadi::TableFixture::build(hands, top);
		take_turn(seat);
	}
	// The seat's moves in the current state become the input's facts; the hand is laid again.
	void take_turn(int seat) {
		this->seat = seat;
		offered = kadi::LegalMoves::enumerate(state, seat);
		facts.legal = offered;
		facts.my_turn = true;
		facts.penalty_stack = state.penalty_stack;
		std::vector<std::string> codes;
		for (kadi::Card c : state.hand_of(seat)) {
			codes.push_back(kadi::card_code(c));
		}
		lay_hand(codes);
	}
	// A made-up move list over a made-up hand (the input reads nothing but the list).
	void stage_moves(const std::vector<std::string>& hand, const kadi::Json& moves) {
		offered = moves;
		facts.legal = moves;
		facts.my_turn = true;
		facts.penalty_stack = 0;
		lay_hand(hand);
	}
	void lay_hand(const std::vector<std::string>& codes) {
		for (kadi::CardView* card : hand) {
			delete card;
		}
		hand.clear();
		input->clear_selection();
		for (std::size_t i = 0; i < codes.size(); ++i) {
			auto* card = new kadi::CardView(QString::fromStdString(codes[i]), kadi::CardView::SIZE_HAND, true,
			                                Qt::transparent, stage);
			card->setPos(HAND_LEFT + static_cast<double>(i) * HAND_STEP, HAND_CARD_TOP);
			input->attach_card(card);
			hand.push_back(card);
		}
		mark_hand();
	}
	void mark_hand() {
		const kadi::Selection::CardSet live = input->live_cards();
		for (kadi::CardView* card : hand) {
			const std::string code = card->code().toStdString();
			const bool is_live = live.count(code) > 0;
			card->set_disabled(!is_live);
			card->set_draggable(is_live);
			card->set_selected(std::find(input->_selected.begin(), input->_selected.end(), code) != input->_selected.end());
		}
	}
	kadi::CardView* card(const std::string& code) const {
		for (kadi::CardView* c : hand) {
			if (c->code().toStdString() == code) {
				return c;
			}
		}
		ADD_FAILURE() << "no card " << code << " in the hand";
		return nullptr;
	}
	QPointF spot(const std::string& code) const {
		kadi::CardView* c = card(code);
		return c != nullptr ? c->mapToScene(c->rect().center()) : nowhere();
	}
	void tap(const std::string& code) { click(spot(code)); }
	// A long press lifts the card into a drag; it is carried to the pile and let go there.
	void hold_and_drop(const std::string& code) {
		press(spot(code));
		step(static_cast<qint64>(kadi::CardView::LONG_PRESS * 1000) + 20);
		drag_to(pile_spot() + QPointF(0, 10));
		drag_to(pile_spot());
		release(pile_spot());
	}
	QPointF pile_spot() const { return pile->mapToScene(pile->rect().center()); }
	// A chooser's control, once the chooser has faded in (it takes no touch while fully clear).
	void tap_button(kadi::PushButton* pressed) {
		QPointer<kadi::PushButton> button(pressed);
		ASSERT_FALSE(button.isNull());
		step(200);
		ASSERT_FALSE(button.isNull());
		click(button->mapToScene(button->rect().center()));
	}
	kadi::PushButton* route_button(std::size_t i) const {
		return i < input->_route_buttons.size() ? input->_route_buttons[i].data() : nullptr;
	}
	kadi::PushButton* option_button(std::size_t i) const {
		return i < input->_option_buttons.size() ? input->_option_buttons[i].data() : nullptr;
	}
	std::vector<std::vector<std::string>> routes() const {
		std::vector<std::vector<std::string>> out;
		for (const kadi::Json& r : input->_chain_routes) {
			out.push_back(kadi::Selection::cards_of(r));
		}
		return out;
	}
	static kadi::Json play(const std::vector<std::string>& cards, const kadi::Json& extra = kadi::Json::object()) {
		return kadi::TableFixture::play(cards, extra);
	}
	// Every move that left the input was offered, and the engine takes it for the seat.
	void expect_engine_takes(const kadi::Json& move) {
		EXPECT_FALSE(kadi::Selection::exact(offered, kadi::Selection::cards_of(move)).empty())
			<< "never offered: " << kadi::compact(move);
		const kadi::KadiEngine::Result result = kadi::KadiEngine::apply_action(state, seat, move);
		EXPECT_TRUE(result.ok) << result.error << " for " << kadi::compact(move);
		last_events = result.events;
	}
	std::string mode() const { return input->_chooser_mode; }
	bool chooser_shown() const { return input->is_chooser_shown(); }
	int count_haptic(std::string_view pattern) const {
		return static_cast<int>(std::count(haptics.begin(), haptics.end(), std::string(pattern)));
	}

	kadi::KitItem* stage = nullptr;
	kadi::TableInput* input = nullptr;
	kadi::DropZone* pile = nullptr;
	kadi::TableInput::Facts facts;
	kadi::GameState state = kadi::TableFixture::build({{"5S"}, {"6S"}}, "9S");
	int seat = 0;
	kadi::Json offered = kadi::Json::array();
	std::vector<kadi::CardView*> hand;
	std::vector<kadi::Json> chosen;
	std::vector<std::string> haptics;
	std::vector<double> guards;
	kadi::Json last_events = kadi::Json::array();
	int refreshes = 0;
};

}  // namespace kadi_test
