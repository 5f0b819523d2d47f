/*
 * Acts as the stage on which the animation director plays a batch: it answers where seats and
 * piles are, makes the cards and banners that fly, and steps hand, pile and seat counts forward as
 * cards leave and land. The table hands a batch to StageDirector::play, which passes its settings
 * and the events on to the AnimationDirector, and the director works through the stage built
 * around it. Positions are given in the coordinates of one overlay above the table. The hand-off
 * methods change the table's own _arrivals, _hidden_arrivals, _released and _live_counts, which
 * describe the motion under way.
 */
#include "game/table/table_stage.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPropertyAnimation>

#include "audio/sounds.h"
#include "engine/events.h"
#include "engine/game_state.h"
#include "fx/animation_director.h"
#include "game/table/table_screen.h"
#include "game/table/table_toolbar.h"
#include "game/widgets/direction_dial.h"
#include "game/views/hand_fan.h"
#include "game/views/opponents_row.h"
#include "game/views/pile_row.h"
#include "game/views/table_views.h"
#include "game/widgets/opponent_view.h"
#include "locale/string_keys.h"
#include "locale/strings.h"

namespace kadi {

namespace {

// The banner of a callout: a gold panel with a shadow, holding one centred line of ink.
class CalloutBanner : public QGraphicsObject {
public:
	static constexpr double RADIUS = 14.0;
	static constexpr double SIDE_MARGIN = 26.0;
	static constexpr double TOP_MARGIN = 12.0;
	static inline const QColor FILL{"#f5c518"};
	static inline const QColor INK{"#1b1b2b"};

	CalloutBanner(const QString& text, double scale) : _text(text) {
		setAcceptedMouseButtons(Qt::NoButton);
		setAcceptHoverEvents(false);
		// Qt accepts only pixel sizes above zero, so a very small scale still yields a font of one
		// pixel.
		_font.setPixelSize(std::max(1, static_cast<int>(TableStage::CALLOUT_FONT * scale)));
		_font.setBold(true);
		const QFontMetricsF metrics(_font);
		// The size comes from the text measured in the scaled font, with margins scaled alike: at
		// scale 1.5 the margins add 78 to the width and 36 to the height. The corner radius is not
		// scaled.
		_size = QSizeF(metrics.horizontalAdvance(_text) + 2 * SIDE_MARGIN * scale,
		               metrics.height() + 2 * TOP_MARGIN * scale);
		auto* shadow = new QGraphicsDropShadowEffect;
		shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.45 * 255)));
		shadow->setBlurRadius(18);
		shadow->setOffset(0, 6);
		// The item takes ownership of the effect, so the shadow is freed with the banner.
		setGraphicsEffect(shadow);
	}
	QRectF boundingRect() const override { return QRectF(QPointF(0, 0), _size); }
	void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override {
		painter->setRenderHint(QPainter::Antialiasing);
		painter->setPen(Qt::NoPen);
		painter->setBrush(FILL);
		painter->drawRoundedRect(boundingRect(), RADIUS, RADIUS);
		painter->setFont(_font);
		// The text's own shadow, then the text.
		painter->setPen(QColor(0, 0, 0, static_cast<int>(0.35 * 255)));
		painter->drawText(boundingRect().translated(2, 3), Qt::AlignCenter, _text);
		painter->setPen(INK);
		painter->drawText(boundingRect(), Qt::AlignCenter, _text);
	}

private:
	QString _text;
	QFont _font;
	QSizeF _size;
};

// A card the director flies: it takes no input and reports its extent as its minimum size.
std::unique_ptr<CardView> flying(CardView* card, bool clear_text) {
	card->setEnabled(false);
	card->set_pointer_mode(KitItem::PointerMode::IGNORE);
	card->setAcceptedMouseButtons(Qt::NoButton);
	card->set_minimum_size(card->card_size());
	if (clear_text) {
		card->setToolTip(QString());
	}
	// Ownership passes to the caller here; the card has no parent or scene yet.
	return std::unique_ptr<CardView>(card);
}

QPointF item_center(const QGraphicsItem* item, const QRectF& rect) { return item->mapToScene(rect.center()); }

}  // namespace

// The stage is a QObject child of the table, while the overlay is a graphics child of it, so the
// overlay moves and scales with the table. It lets the pointer through, because it covers every
// control beneath it.
TableStage::TableStage(TableScreen& table) : QObject(&table), _table(table) {
	auto* overlay = new KitItem(&table);
	overlay->setZValue(OVERLAY_Z);
	overlay->set_pointer_mode(KitItem::PointerMode::IGNORE);
	overlay->setAcceptedMouseButtons(Qt::NoButton);
	overlay->set_size(table.boundingRect().size());
	// Flights and bursts may reach past the overlay's edge for a moment; they are not clipped.
	_overlay = overlay;
	_sounds = new Sounds(this);
	auto* director = new AnimationDirector(this);
	director->sounds = _sounds;
	_director = director;
}

TableStage::~TableStage() {
	// The director's cues live on the overlay; it goes before the overlay does.
	delete _director.data();
	// Both deletes go through guarded pointers: if the table's graphics children went first, the
	// pointer is null and the delete does nothing.
	delete _overlay.data();
}

// Turns false as soon as the table starts to close, before the object itself is gone, and also
// when the table is hidden or the overlay has been freed.
bool TableStage::is_attached() const {
	return TableScreen::_is_current(QPointer<TableScreen>(&_table)) && _table._is_shown() && !_overlay.isNull();
}

// Stricter than is_attached: the views must exist too. The hand-offs that repaint the hand or the
// piles ask this first, since they can be called after the table has begun to go away.
bool TableStage::_live() const { return is_attached() && _table._alive() && _table._views != nullptr; }

QGraphicsObject* TableStage::shake_item() { return &_table; }

QSizeF TableStage::overlay_size() const { return _overlay ? _overlay->size() : QSizeF(); }

double TableStage::ui_scale() const {
	return _table._views != nullptr && _table._views->is_desktop() ? CALLOUT_DESKTOP_SCALE : 1.0;
}

// Without an overlay the scene point is returned unchanged, so callers get a usable number instead
// of a crash.
QPointF TableStage::_overlay_point(QPointF scene_point) const {
	return _overlay ? _overlay->mapFromScene(scene_point) : scene_point;
}

QPointF TableStage::_overlay_center() const {
	const QSizeF size = overlay_size();
	return QPointF(size.width() / 2, size.height() / 2);
}

// ---- Geometry ------------------------------------------------------------------------------------

int TableStage::local_seat() const { return _table._seat; }

// While the deck is not built, the overlay's centre stands in, so a flight still has an end point.
// The other position methods fall back in the same way.
QPointF TableStage::deck_center() const {
	const TableViews* views = _table._views;
	if (views == nullptr || views->piles() == nullptr || views->piles()->deck_node() == nullptr) {
		return _overlay_center();
	}
	return _overlay_point(views->piles()->deck_point());
}

// Either a top card or the discard node is enough to place the pile; the centre is used only when
// both are missing.
QPointF TableStage::pile_center() const {
	const TableViews* views = _table._views;
	if (views == nullptr || views->piles() == nullptr ||
	    (views->piles()->discard_top() == nullptr && views->piles()->discard_node() == nullptr)) {
		return _overlay_center();
	}
	return _overlay_point(views->piles()->pile_point());
}

QPointF TableStage::seat_center(int seat) const {
	const TableViews* views = _table._views;
	if (views == nullptr) {
		return _overlay_center();
	}
	if (seat == _table._seat) {
		const HandFan* hand = views->hand();
		if (hand == nullptr) {
			return _overlay_center();
		}
		const QRectF rect = hand->rect();
		// For the own seat the point is the middle of the hand's top edge, not the middle of the
		// hand.
		return _overlay_point(hand->mapToScene(QPointF(rect.center().x(), rect.top())));
	}
	const OpponentsRow* row = views->opponents();
	if (row == nullptr) {
		return _overlay_center();
	}
	const auto found = row->seat_nodes().find(seat);
	if (found == row->seat_nodes().end() || found->second == nullptr) {
		return _overlay_center();
	}
	return _overlay_point(item_center(found->second, found->second->rect()));
}

// The point of an opponent's small fan of cards; the own seat, or an opponent without a node,
// falls back to seat_center.
QPointF TableStage::seat_fan_point(int seat) const {
	const TableViews* views = _table._views;
	if (views != nullptr && views->opponents() != nullptr) {
		const auto& nodes = views->opponents()->seat_nodes();
		if (const auto found = nodes.find(seat); found != nodes.end() && found->second != nullptr) {
			return _overlay_point(found->second->fan_point());
		}
	}
	return seat_center(seat);
}

QPointF TableStage::draw_receiver_center(int seat) const {
	QPointF point = seat_center(seat);
	if (seat == _table._seat) {
		return point;
	}
	const double w = CardView::SIZE_HAND.width() * 0.5 + 24;
	// Keeps a hand-sized card at least 24 units inside both sides: with w at 80 and an overlay 720
	// wide, x stays between 80 and 640. The inner max keeps the upper bound from dropping below
	// the lower one on a narrow overlay, which std::clamp does not allow.
	point.setX(std::clamp(point.x(), w, std::max(w, overlay_size().width() - w)));
	point.setY(point.y() + CardView::SIZE_HAND.height() * 0.72);
	return point;
}

QPointF TableStage::direction_point() const {
	// The toolbar's direction dial, while it is on the table; else the pile stands in for it.
	const TableToolbar* toolbar = _table._toolbar;
	const DirectionDial* dial = toolbar != nullptr ? toolbar->dial() : nullptr;
	if (dial == nullptr || !dial->isVisible() || dial->scene() == nullptr) {
		return pile_center();
	}
	return _overlay_point(dial->scene_centre());
}

// Starts from a place centred above the seat, then replaces y when a better anchor exists:
// overlapping the top of the action row for the own seat, or 6 units below the node for an
// opponent.
QPointF TableStage::penalty_receipt_position(int seat, QSizeF extent) const {
	const QPointF centre = seat_center(seat);
	double x = centre.x() - extent.width() / 2;
	double y = centre.y() - extent.height() - 12;
	const TableViews* views = _table._views;
	if (views != nullptr && seat == _table._seat && views->action_row() != nullptr) {
		const KitItem* toolbar = views->action_row();
		const double top = _overlay_point(toolbar->mapToScene(toolbar->rect().topLeft())).y();
		y = top - extent.height() + PENALTY_RECEIPT_TOOLBAR_OVERLAP;
	} else if (views != nullptr && seat != _table._seat && views->opponents() != nullptr) {
		const auto& nodes = views->opponents()->seat_nodes();
		if (const auto found = nodes.find(seat); found != nodes.end() && found->second != nullptr) {
			const KitItem* node = found->second;
			y = _overlay_point(node->mapToScene(node->rect().bottomLeft())).y() + 6;
		}
	}
	const QSizeF size = overlay_size();
	// Holds the receipt 8 units inside the overlay: 200 wide on 720 gives x from 8 to 512. A
	// receipt too large for the overlay is pinned at 8 and runs over the far edge.
	x = std::clamp(x, 8.0, std::max(8.0, size.width() - extent.width() - 8));
	y = std::clamp(y, 8.0, std::max(8.0, size.height() - extent.height() - 8));
	return {x, y};
}

// ---- Card makers ---------------------------------------------------------------------------------

std::unique_ptr<CardView> TableStage::make_ghost_back() { return flying(CardView::face_down(CardView::SIZE_HAND), true); }

std::unique_ptr<CardView> TableStage::make_deal_ghost(int seat) {
	const QSizeF size = seat == _table._seat ? CardView::SIZE_HAND : CardView::SIZE_OPPONENT;
	return flying(CardView::face_down(size), true);
}

std::unique_ptr<CardView> TableStage::make_ghost_face(const QString& code, QSizeF card_size) {
	return flying(new CardView(code, card_size, true), false);
}

// A demand for one card shows that card; any other event type is read as a demand for a suit.
std::unique_ptr<CardView> TableStage::make_demand_ghost(const Json& event) {
	const std::string type = json_string(member(event, Events::KEY_TYPE));
	if (type == Events::CARD_DEMANDED) {
		const QString code = QString::fromStdString(json_string(member(event, event_keys::CARD)));
		return flying(CardView::card_ghost(code, CardView::ink_for(code), CardView::SIZE_PILE), false);
	}
	const QString suit = QString::fromStdString(json_string(member(event, event_keys::SUIT)));
	return flying(CardView::suit_ghost(suit, CardView::ink_for_suit(suit), CardView::SIZE_PILE), false);
}

std::unique_ptr<QGraphicsObject> TableStage::make_callout(const QString& text, const Json&) {
	return std::make_unique<CalloutBanner>(text, ui_scale());
}

// ---- Texts ---------------------------------------------------------------------------------------

QString TableStage::callout_text(std::string_view key, const Json& event) const {
	// An event without a player gives seat -1 to the text lookup.
	return QString::fromStdString(_table._text_about(key, json_int32(member(event, event_keys::PLAYER), -1)));
}

// The own seat is tested first, so it reads as "you" even when the player list is empty; a seat
// outside the list gives a question mark.
QString TableStage::penalty_target_name(int seat) const {
	if (seat == _table._seat) {
		return QString::fromStdString(Strings::text(string_keys::PLAYER_YOU));
	}
	if (seat < 0 || seat >= static_cast<int>(_table._players.size())) {
		return QStringLiteral("?");
	}
	return QString::fromStdString(_table._name_of(seat));
}

// ---- Hand, pile and count hand-offs --------------------------------------------------------------

StagePose TableStage::take_play_pose(int seat, const QString& code) {
	const HandFan* hand = _table._views != nullptr ? _table._views->hand() : nullptr;
	if (seat != _table._seat || hand == nullptr) {
		return {seat_fan_point(seat), 0.0};
	}
	for (CardView* card : hand->cards()) {
		if (card != nullptr && card->code() == code && card->isVisible()) {
			// Hiding the card as its pose is taken makes the flying copy seem to leave the hand.
			// It also makes a second play of the same code in one batch find the next visible card
			// rather than this one.
			card->setVisible(false);
			const QPointF centre = card->mapToScene(QRectF(QPointF(0, 0), card->card_size()).center());
			return {_overlay_point(centre), card->angle()};
		}
	}
	// No visible card carries the code, so the flight starts unrotated from the hand's top edge.
	return {seat_center(seat), 0.0};
}

void TableStage::hand_released(int seat, const std::vector<QString>& codes) {
	if (seat != _table._seat || !_live()) {
		return;
	}
	if (_table._mode == Launch::Mode::CLIENT) {
		for (const QString& code : codes) {
			// Counted per code, so two equal cards released count as two. This comes before the
			// refresh, which gathers the table's facts anew.
			++_table._released[code.toStdString()];
		}
	}
	_refresh_hand();
}

// Changes the count shown for an opponent during a motion. A seat without an entry in _live_counts
// is left alone, so calls outside a motion have no effect.
void TableStage::seat_count_step(int seat, int delta) {
	if (seat == _table._seat) {
		return;
	}
	const auto entry = _table._live_counts.find(seat);
	if (entry == _table._live_counts.end()) {
		return;
	}
	// The count stops at zero: 1 with a delta of -2 becomes 0.
	entry->second = std::max(entry->second + delta, 0);
	const TableViews* views = _table._views;
	if (views == nullptr || views->opponents() == nullptr) {
		return;
	}
	const auto& nodes = views->opponents()->seat_nodes();
	if (const auto found = nodes.find(seat); found != nodes.end() && found->second != nullptr) {
		found->second->set_count(entry->second);
	}
}

// Takes the next arrivals off the front of the queue, lets the hand make room for them, and
// returns where each hidden card rests. The answer can be shorter than count, when fewer arrivals
// are left or a code has no hidden card, so callers must go by its size.
std::vector<StageSlot> TableStage::open_arrivals(int seat, int count) {
	std::vector<StageSlot> answer;
	if (seat != _table._seat || _table._arrivals.empty() || !_live() || count <= 0) {
		return answer;
	}
	const std::size_t taking = std::min(_table._arrivals.size(), static_cast<std::size_t>(count));
	const std::vector<std::string> taken(_table._arrivals.begin(),
	                                     _table._arrivals.begin() + static_cast<std::ptrdiff_t>(taking));
	// The codes leave the queue before the hand is refreshed, since the refresh reads the table's
	// current state. They are copied first because erasing invalidates the range.
	_table._arrivals.erase(_table._arrivals.begin(), _table._arrivals.begin() + static_cast<std::ptrdiff_t>(taking));
	_refresh_hand();
	const QList<CardView*> cards = _table._views->hand()->cards();
	// Remembers cards already matched, so two arrivals with the same code get two different slots.
	std::set<const CardView*> claimed;
	for (const std::string& code : taken) {
		const QString wanted = QString::fromStdString(code);
		for (CardView* card : cards) {
			if (card == nullptr || card->isVisible() || card->code() != wanted || claimed.count(card) != 0) {
				continue;
			}
			claimed.insert(card);
			const QPointF centre = card->mapToScene(QRectF(QPointF(0, 0), card->card_size()).center());
			answer.push_back(StageSlot{wanted, _overlay_point(centre), card->angle()});
			break;
		}
	}
	return answer;
}

// Ends one arrival: one hidden count less for the code, and one hidden card shown. With two equal
// cards on the way, the first landing takes the count from 2 to 1 and shows one card; the second
// removes the entry and shows the other.
void TableStage::land_arrival(const QString& code) {
	const std::string key = code.toStdString();
	const auto entry = _table._hidden_arrivals.find(key);
	if (entry == _table._hidden_arrivals.end()) {
		return;
	}
	if (--entry->second <= 0) {
		_table._hidden_arrivals.erase(entry);
	}
	const HandFan* hand = _table._views != nullptr ? _table._views->hand() : nullptr;
	if (hand == nullptr) {
		return;
	}
	for (CardView* card : hand->cards()) {
		if (card == nullptr || card->isVisible() || card->code() != code) {
			continue;
		}
		card->setVisible(true);
		const AnimationDirector* director = _director.data();
		const double speed = director != nullptr ? director->speed_scale : 0.0;
		// With motion off, the card simply appears at its resting scale.
		if (speed > 0.0) {
			const QPointF rest = card->scale_xy();
			card->set_scale_xy(rest * ARRIVAL_POP);
			auto* settle = new QPropertyAnimation(card, "scale_xy", card);
			// Seconds become whole milliseconds, at least 1: a settle of 0.2 at speed 0.5 lasts
			// 100. No start value is set, so the animation begins from the enlarged scale just
			// applied.
			settle->setDuration(std::max(1, static_cast<int>(std::lround(director->timing.arrival_settle * speed * 1000.0))));
			settle->setEndValue(rest);
			settle->setEasingCurve(QEasingCurve::OutBack);
			settle->start(QAbstractAnimation::DeleteWhenStopped);
		}
		return;
	}
}

// Repaints the piles as they look at this point of the batch. The table's view already holds the
// end of the batch, so discards still in the air are cut from a copy of it.
void TableStage::pile_landed(const std::vector<QString>& cards, int still_to_come) {
	if (!_live()) {
		return;
	}
	Json view = _table._view;
	if (still_to_come > 0) {
		Json& recent = view[std::string(state_keys::RECENT_DISCARDS)];
		if (recent.is_array()) {
			// Recent discards are ordered oldest first, so those to come are at the end: with five
			// listed and two to come, the third becomes the top card. If all are cut, the top card
			// stays as the view has it.
			const std::size_t drop = std::min(recent.size(), static_cast<std::size_t>(still_to_come));
			recent.erase(recent.end() - static_cast<std::ptrdiff_t>(drop), recent.end());
			if (!recent.empty()) {
				view[std::string(state_keys::TOP_CARD)] = recent.back();
			}
		}
	}
	_refresh_piles(static_cast<int>(cards.size()), view);
}

void TableStage::_refresh_hand() {
	HandFan* hand = _table._views != nullptr ? _table._views->hand() : nullptr;
	if (hand == nullptr) {
		return;
	}
	hand->refresh(hand_input_of(_table._view_facts()));
}

void TableStage::_refresh_piles(int heap_landed, const Json& view) {
	PileRow* piles = _table._views != nullptr ? _table._views->piles() : nullptr;
	if (piles == nullptr) {
		return;
	}
	// Moves and owners come from the table's current facts, but the view is the caller's, which
	// may be the shortened copy.
	const TableFacts facts = _table._view_facts();
	PileInput input;
	input.view = view;
	input.moves = facts.legal;
	input.demand_owner = facts.demand_owner;
	input.top_owner = facts.top_owner;
	input.heap_landed = heap_landed;
	piles->refresh(input);
}

// ---- The director behind the table's seam ---------------------------------------------------------

QCoro::Task<> StageDirector::play(Json events) {
	// The director is held by a guarded pointer and may already be gone; the batch then ends at
	// once, so the table's wait does not hang.
	AnimationDirector* director = _director.data();
	if (director == nullptr) {
		co_return;
	}
	// The table sets these values on the seam object, so they are copied for each batch; a change
	// made between batches takes effect with the next one.
	director->speed_scale = speed_scale;
	director->haptics = haptics;
	director->blocking_callouts = blocking_callouts;
	co_await director->play(std::move(events));
}

}  // namespace kadi
