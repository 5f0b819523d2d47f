#pragma once
// What the animation director plays on. The director never touches a screen's widgets or game
// state: everything it needs goes through its stage — an overlay to draw on, points of the table in
// the overlay's coordinates, fresh card controls to fly, texts, and the hand-offs that let the
// screen hide, reveal and recount cards while they fly.
//
// Points are in the overlay's local coordinates, in pixels, y growing downward; rotations are in
// radians. Every card a maker answers is fresh: attached nowhere, disabled, ignoring pointer input,
// its extent its minimum size. The caller owns it, attaches it to the overlay and frees it.
//
// Before a batch the stage holds the other seats' shown counts at their values before it (0 when
// the batch deals) and lists the own cards that arrive in it, hidden in the hand until they land;
// it clears that afterwards. The director calls the hand-offs only while it plays a batch (and
// preview tools call them directly).
#include <memory>
#include <string_view>
#include <vector>

#include <QPointF>
#include <QSizeF>
#include <QString>

#include "game/widgets/card_view.h"
#include "platform/json.h"

class QGraphicsObject;
class QObject;

namespace kadi {

// A pose a card rests in: a centre and a rotation.
struct StagePose {
	QPointF point;
	double rotation = 0.0;
};

// A hidden place in the own hand that an arriving card of that code flies to.
struct StageSlot {
	QString code;
	QPointF point;
	double rotation = 0.0;
};

class AnimationStage {
public:
	// The sticker text size before ui_scale, at the table.
	static constexpr int STICKER_FONT = 22;

	virtual ~AnimationStage() = default;

	// ---- Attachment ------------------------------------------------------------------------------
	// The object the director lives under: freeing it frees the director.
	virtual QObject* stage_object() = 0;
	// Still part of the running screen; false means stop and do nothing more.
	virtual bool is_attached() const = 0;
	// The item moved by the table shake; it rests at (0, 0) and the shake returns it there.
	virtual QGraphicsObject* shake_item() = 0;
	// A full-screen layer above the whole table, without layout of its own, taking no pointer
	// input itself; every transient thing the director makes is attached to it.
	virtual QGraphicsObject* overlay() = 0;
	virtual QSizeF overlay_size() const = 0;
	virtual int sticker_font() const { return STICKER_FONT; }
	// A positive factor for banners and stickers: larger on a desktop display.
	virtual double ui_scale() const = 0;

	// ---- Geometry (overlay points) ---------------------------------------------------------------
	virtual int local_seat() const = 0;
	virtual QPointF deck_center() const = 0;
	virtual QPointF pile_center() const = 0;
	virtual QPointF seat_center(int seat) const = 0;
	// The top card back of another seat's fan.
	virtual QPointF seat_fan_point(int seat) const = 0;
	// Where the local seat's incoming cards without a slot disappear.
	virtual QPointF draw_receiver_center(int seat) const = 0;
	virtual QPointF direction_point() const = 0;
	// The top-left corner of a receipt chip of that size; the chip fits inside the overlay.
	virtual QPointF penalty_receipt_position(int seat, QSizeF extent) const = 0;

	// ---- Card makers -----------------------------------------------------------------------------
	// A face-down hand-size card with no text.
	virtual std::unique_ptr<CardView> make_ghost_back() = 0;
	// A face-down card with no text: hand size for the local seat, opponent size for others.
	virtual std::unique_ptr<CardView> make_deal_ghost(int seat) = 0;
	// A face-up card of the code at that size.
	virtual std::unique_ptr<CardView> make_ghost_face(const QString& code, QSizeF card_size) = 0;
	std::unique_ptr<CardView> make_ghost_face(const QString& code) { return make_ghost_face(code, CardView::SIZE_HAND); }
	// A see-through card showing the demanded card or suit of the event, or none.
	virtual std::unique_ptr<CardView> make_demand_ghost(const Json& event) = 0;
	// A banner showing the text; the director centres, pops and fades it.
	virtual std::unique_ptr<QGraphicsObject> make_callout(const QString& text, const Json& event) = 0;

	// ---- Texts -----------------------------------------------------------------------------------
	// The banner text of the string key about the event's "player".
	virtual QString callout_text(std::string_view key, const Json& event) const = 0;
	// The name in a penalty stamp's route line (the local seat gets its "you" text).
	virtual QString penalty_target_name(int seat) const = 0;

	// ---- Hand, pile and count hand-offs ----------------------------------------------------------
	// For the local seat hides the matching visible hand card and answers its pose (the seat centre
	// when there is none); for others the fan point with rotation 0. The card stays hidden until the
	// hand is redrawn.
	virtual StagePose take_play_pose(int seat, const QString& code) = 0;
	// Redraws the local hand without the played codes.
	virtual void hand_released(int seat, const std::vector<QString>& codes) = 0;
	// Adds delta to the count shown for another seat, never below 0; ignored for the local seat and
	// for seats whose count is not held during the motion.
	virtual void seat_count_step(int seat, int delta) = 0;
	// The next count cards arriving in the local hand, first in first out, each with its hidden
	// card's pose; empty for other seats or when nothing arrives; may be shorter than asked.
	virtual std::vector<StageSlot> open_arrivals(int seat, int count) = 0;
	// Reveals one hidden arriving card of the code.
	virtual void land_arrival(const QString& code) = 0;
	// Redraws the discard heap leaving out the newest still_to_come discards, showing cards as
	// just arrived.
	virtual void pile_landed(const std::vector<QString>& cards, int still_to_come) = 0;
};

}  // namespace kadi
