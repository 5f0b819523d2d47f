#pragma once
// The table as the animation director's stage: the overlay the director draws on, the table's
// points in overlay coordinates, the ghosts and banners it flies, and the hand-offs that hide,
// reveal and recount cards while they fly.
//
// The turn driver holds the motion state around every batch (the other seats' frozen counts, the
// own arrivals and which of them are still hidden); the stage steps and reveals it as the director
// lands cards, redrawing only the hand, the heap or one seat's count so that nothing shows a card
// before it has landed.
//
// Every member answers something whatever is missing: points fall back to the overlay centre, the
// pile centre or the seat centre; the hand-offs do nothing (or answer an empty list) when the table
// is not live, the seat is another seat or the card cannot be found.
#include <memory>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "audio/sounds.h"
#include "fx/animation_director.h"
#include "fx/animation_stage.h"
#include "game/table/table_seams.h"
#include "game/ui/kit_item.h"

namespace kadi {

class TableScreen;

class TableStage : public QObject, public AnimationStage {
	Q_OBJECT

public:
	static constexpr int CALLOUT_FONT = 34;
	static constexpr double CALLOUT_DESKTOP_SCALE = 1.35;
	static constexpr double PENALTY_RECEIPT_TOOLBAR_OVERLAP = 8.0;
	// The overlay above every view of the table and below its sheets.
	static constexpr double OVERLAY_Z = 1000.0;
	// Growth of an arrived card when it is revealed, settling back to rest.
	static constexpr double ARRIVAL_POP = 1.06;

	// Lives under the table; makes the overlay, the sounds and the director.
	explicit TableStage(TableScreen& table);
	~TableStage() override;

	AnimationDirector* director() const { return _director.data(); }
	Sounds* sounds() const { return _sounds.data(); }

	// ---- AnimationStage ------------------------------------------------------------------------
	QObject* stage_object() override { return this; }
	bool is_attached() const override;
	QGraphicsObject* shake_item() override;
	QGraphicsObject* overlay() override { return _overlay.data(); }
	QSizeF overlay_size() const override;
	double ui_scale() const override;

	int local_seat() const override;
	QPointF deck_center() const override;
	QPointF pile_center() const override;
	QPointF seat_center(int seat) const override;
	QPointF seat_fan_point(int seat) const override;
	QPointF draw_receiver_center(int seat) const override;
	QPointF direction_point() const override;
	QPointF penalty_receipt_position(int seat, QSizeF extent) const override;

	std::unique_ptr<CardView> make_ghost_back() override;
	std::unique_ptr<CardView> make_deal_ghost(int seat) override;
	using AnimationStage::make_ghost_face;
	std::unique_ptr<CardView> make_ghost_face(const QString& code, QSizeF card_size) override;
	std::unique_ptr<CardView> make_demand_ghost(const Json& event) override;
	std::unique_ptr<QGraphicsObject> make_callout(const QString& text, const Json& event) override;

	QString callout_text(std::string_view key, const Json& event) const override;
	QString penalty_target_name(int seat) const override;

	StagePose take_play_pose(int seat, const QString& code) override;
	void hand_released(int seat, const std::vector<QString>& codes) override;
	void seat_count_step(int seat, int delta) override;
	std::vector<StageSlot> open_arrivals(int seat, int count) override;
	void land_arrival(const QString& code) override;
	void pile_landed(const std::vector<QString>& cards, int still_to_come) override;

	// A scene point in the overlay's coordinates.
	QPointF _overlay_point(QPointF scene_point) const;
	QPointF _overlay_center() const;

private:
	bool _live() const;
	// Lays the hand out again from the current view (hidden arrivals and released cards left as
	// the motion state says), without touching the other views.
	void _refresh_hand();
	void _refresh_piles(int heap_landed, const Json& view);

	TableScreen& _table;
	QPointer<KitItem> _overlay;
	QPointer<Sounds> _sounds;
	QPointer<AnimationDirector> _director;
};

// The table's director: the stage's animation director behind the table's seam. Copies the
// table's settings into the director at every batch; a batch after the stage has gone passes at once.
class StageDirector final : public EventDirector {
public:
	explicit StageDirector(AnimationDirector* director) : _director(director) {}
	QCoro::Task<> play(Json events) override;

private:
	QPointer<AnimationDirector> _director;
};

}  // namespace kadi
