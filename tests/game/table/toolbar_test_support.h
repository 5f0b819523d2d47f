#pragma once
// Helpers for the toolbar and shout tests: a staged table with the person in seat 0, the items of
// the action row as the scene shows them, and the person's gestures sent as a view sends them.
#include <algorithm>
#include <string>
#include <vector>

#include <QGraphicsItem>
#include <QGraphicsScene>

#include "engine/events.h"
#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "engine/table_fixture.h"
#include "game/input/input_keys.h"
#include "game/monkey.h"
#include "game/table/kadi_shout.h"
#include "game/table/round_end.h"
#include "game/table/table_toolbar.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"
#include "game/views/views_keys.h"
#include "game/widgets/card_view.h"
#include "game/widgets/round_results.h"
#include "locale/strings.h"
#include "players/bot.h"
#include "table_test_support.h"

namespace kadi::toolbar_test {

using table_test::advance;
using table_test::TableRig;

inline TableScreen::Players person_and_bots(int seats) {
	TableScreen::Players players;
	players.push_back(std::make_shared<Human>("Person"));
	for (int seat = 1; seat < seats; ++seat) {
		players.push_back(std::make_shared<Bot>("Bot " + std::to_string(seat), Personality::CALM));
	}
	return players;
}

// Sets the table up (which deals), then stages the position with the person in seat 0.
inline void stage(TableRig& rig, GameState state) {
	rig.table->set_up();
	const int seats = state.player_count();
	rig.table->stage_position(std::move(state), person_and_bots(seats));
	rig.batches.clear();
	advance(rig, 400);
}

// The visible item of that object name, or null.
inline QGraphicsObject* find_named(const QGraphicsScene& scene, std::string_view name) {
	for (QGraphicsItem* item : scene.items()) {
		QGraphicsObject* object = item->toGraphicsObject();
		if (object != nullptr && object->isVisible() && object->objectName() == QLatin1String(name.data(), name.size())) {
			return object;
		}
	}
	return nullptr;
}

inline KitItem* find_kit(const QGraphicsScene& scene, std::string_view name) {
	return dynamic_cast<KitItem*>(find_named(scene, name));
}

// The visible pills under an item, left to right, by kind.
inline std::vector<std::string> kinds_under(const QGraphicsItem* holder) {
	std::vector<std::pair<double, std::string>> found;
	if (holder != nullptr) {
		for (QGraphicsItem* child : holder->childItems()) {
			auto* button = dynamic_cast<PushButton*>(child);
			if (button != nullptr && button->isVisible()) {
				found.emplace_back(button->scenePos().x(), button->objectName().toStdString());
			}
		}
	}
	std::sort(found.begin(), found.end());
	std::vector<std::string> out;
	for (const auto& [x, kind] : found) {
		out.push_back(kind);
	}
	return out;
}

// The nav slot is the normal face's box of pills: the parent of the visible menu toggle.
inline std::vector<std::string> nav_kinds(const QGraphicsScene& scene) {
	QGraphicsObject* toggle = find_named(scene, toolbar_keys::NAV_TOGGLE);
	return toggle != nullptr ? kinds_under(toggle->parentItem()) : std::vector<std::string>{};
}

inline std::vector<std::string> flank_kinds(const QGraphicsScene& scene, std::string_view flank) {
	for (QGraphicsItem* item : scene.items()) {
		QGraphicsObject* object = item->toGraphicsObject();
		if (object != nullptr && object->objectName() == QLatin1String(flank.data(), flank.size())) {
			return kinds_under(object);
		}
	}
	return {};
}

inline QPointF centre_of(const QGraphicsItem* item) { return item->sceneBoundingRect().center(); }

// The strip's visible rectangle (without its shadow).
inline QRectF strip_rect(const QGraphicsScene& scene) {
	KitItem* strip = find_kit(scene, toolbar_keys::STRIP_NAME);
	return strip != nullptr ? strip->mapRectToScene(strip->rect()) : QRectF();
}

// A left press, a wait and a release at a point (the pointer rests there first).
inline void press_hold_release(TableRig& rig, kadi_test::ScenePointer& pointer, QPointF at, std::int64_t hold_ms,
                               QPointF release_at = QPointF(-1, -1)) {
	pointer.move(at);
	pointer.press(at);
	advance(rig, hold_ms);
	const QPointF up = release_at.x() < 0 ? at : release_at;
	if (up != at) {
		pointer.move(up);
	}
	pointer.release(up);
}

inline void click_named(TableRig& rig, std::string_view name) {
	QGraphicsObject* item = find_named(rig.scene, name);
	ASSERT_NE(item, nullptr) << "no visible " << name;
	rig.click(centre_of(item));
	// Long enough for pills rebuilt by the press to have come in.
	advance(rig, 400);
}

// Until no batch plays and no submit runs.
inline bool settle(TableRig& rig, std::int64_t limit_ms = 20'000) {
	for (std::int64_t t = 0; t < limit_ms; t += TableScreen::FRAME_MS) {
		if (!rig.table->_applying && !rig.table->_submitting) {
			advance(rig, TableScreen::FRAME_MS);
			if (!rig.table->_applying && !rig.table->_submitting) {
				return true;
			}
		}
		advance(rig, TableScreen::FRAME_MS);
	}
	return false;
}

// The events of a type in every batch so far.
inline std::vector<Json> events_of(const TableRig& rig, std::string_view type) {
	std::vector<Json> out;
	for (const Json& event : rig.all_events()) {
		if (json_string(member(event, Events::KEY_TYPE)) == type) {
			out.push_back(event);
		}
	}
	return out;
}

inline QString text_of(std::string_view key) { return QString::fromStdString(Strings::text(key)); }

// The own hand card of that code, as the scene shows it.
inline CardView* hand_card(const TableRig& rig, const std::string& code) {
	for (CardView* card : rig.hand_cards()) {
		if (card->code().toStdString() == code) {
			return card;
		}
	}
	return nullptr;
}

// How a scripted hand plays where the tests differ.
struct HandOptions {
	// Press play again on a round's results sheet (never on the match's last).
	bool play_again = false;
	// Tap only cards that open an offered play, taken in turn (a pick that only selects is then
	// followed by another card rather than put back for ever); otherwise the first live card.
	bool offered_openers = false;
	// Answer a chooser with its topmost choice; otherwise the first the scene lists.
	bool topmost_choice = false;
};

// The person's next gesture, through the scene: shout when the bar is up, catch or pass when
// offered, answer a chooser, play a live card, draw. A forced skip or draw is left to the table's
// own timer.
class ScriptedHand {
public:
	explicit ScriptedHand(TableRig& rig, HandOptions options = {}) : _rig(rig), _pointer(rig.scene), _options(options) {}

	// One gesture; false when there was nothing to do.
	bool act() {
		TableScreen& table = *_rig.table;
		if (_options.play_again) {
			if (RoundResults* sheet = table.round_end()->results()) {
				if (json_int32(member(table._view, state_keys::PHASE), -1) == static_cast<int>(Phase::MATCH_OVER)) {
					return false;
				}
				_rig.click(centre_of(sheet->again_button()));
				++agains;
				return true;
			}
		}
		if (table._applying || table._submitting) {
			return false;
		}
		if (KadiShout* shout = table._shout; shout != nullptr && shout->shout_mode()) {
			const QRectF strip = strip_rect(_rig.scene);
			if (find_kit(_rig.scene, toolbar_keys::GUARD_NAME) != nullptr || strip.isEmpty()) {
				return false;
			}
			press_hold_release(_rig, _pointer, strip.center(), 150);
			++shouts;
			return true;
		}
		for (std::string_view kind : {toolbar_keys::CATCH, toolbar_keys::PASS}) {
			if (QGraphicsObject* pill = find_named(_rig.scene, kind)) {
				_rig.click(centre_of(pill));
				++pills;
				return true;
			}
		}
		if (table._input->is_chooser_shown()) {
			PushButton* choice = _chooser_button();
			if (choice == nullptr) {
				return false;
			}
			_rig.click(centre_of(choice));
			return true;
		}
		if (table._actor() != table._seat) {
			return false;
		}
		if (CardView* card = _card_to_tap()) {
			_rig.click(card->mapToScene(QPointF(card->rect().width() * 0.2, card->rect().height() * 0.5)));
			++taps;
			return true;
		}
		for (QGraphicsItem* item : _rig.scene.items()) {
			auto* deck = qgraphicsitem_cast<CardView*>(item);
			if (deck != nullptr && deck->isVisible() && !deck->is_disabled() &&
			    deck->objectName() == QLatin1String(views_keys::DRAW_CARD.data())) {
				_rig.click(centre_of(deck));
				++draws;
				return true;
			}
		}
		return false;
	}

	int agains = 0;
	int shouts = 0;
	int pills = 0;
	int taps = 0;
	int draws = 0;

private:
	CardView* _card_to_tap() const {
		const TableScreen& table = *_rig.table;
		std::vector<CardView*> live;
		for (CardView* card : _rig.hand_cards()) {
			if (card->is_disabled()) {
				continue;
			}
			if (!_options.offered_openers) {
				return card;
			}
			const std::string code = card->code().toStdString();
			const bool opens = std::any_of(table._legal.begin(), table._legal.end(), [&](const Json& move) {
				const Json& cards = member(move, "cards");
				return cards.is_array() && !cards.empty() && json_string(cards[0]) == code;
			});
			if (opens) {
				live.push_back(card);
			}
		}
		return live.empty() ? nullptr : live[static_cast<std::size_t>(taps) % live.size()];
	}

	// A visible, enabled, fully shown choice of the chooser: a route or a suit, never the put-back
	// or the cancel (a choice still coming in takes no press yet).
	PushButton* _chooser_button() const {
		PushButton* best = nullptr;
		for (QGraphicsItem* item : _rig.scene.items()) {
			auto* button = dynamic_cast<PushButton*>(item);
			if (button == nullptr || !button->isVisible() || button->is_disabled() || button->effectiveOpacity() < 0.99 ||
			    button->objectName() == QLatin1String(input_keys::PUT_BACK.data()) || button->text() == text_of("ui.cancel")) {
				continue;
			}
			bool in_chooser = false;
			for (QGraphicsItem* up = button->parentItem(); up != nullptr && !in_chooser; up = up->parentItem()) {
				QGraphicsObject* object = up->toGraphicsObject();
				in_chooser = object != nullptr && object->objectName() == QLatin1String(input_keys::CHOOSER.data());
			}
			if (in_chooser && !_options.topmost_choice) {
				return button;
			}
			if (in_chooser && (best == nullptr || button->scenePos().y() < best->scenePos().y())) {
				best = button;
			}
		}
		return best;
	}

	TableRig& _rig;
	kadi_test::ScenePointer _pointer;
	HandOptions _options;
};

}  // namespace kadi::toolbar_test
