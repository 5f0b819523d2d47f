#pragma once
// The animation director: turns each batch of engine events into what the player sees, hears and
// feels on the table — card flights, stamps, banners, stickers, washes, particle bursts, a short
// shake, sound samples and vibration pulses. It owns no queue and no game state; everything it
// knows of the screen comes through its stage.
//
// The director lives under its stage's object, which frees it. play() runs one batch strictly in
// order; between its waits the main loop runs on, so cues that are not waited for (bursts,
// stickers, the shake, non-blocking banners) overlap the next events. One batch at a time: the
// per-batch fields belong to the running batch.
//
// Every wait is followed by a check: the director itself still exists (a QPointer), and it is
// still enabled (speed above 0, stage attached). A step that fails the check stops there; late
// callbacks do nothing. At speed 0 play() returns at once with no sound and no vibration; it still
// drops the receipts and the pending penalty card the batch retires, so none of them outlives the
// cards it stood for.
//
// The members are split over files by what they draw: this frame in animation_director.cpp, card
// flights (_fly, _deal, _play_cards, _draw_cards, _pickup, chain_landing, pickup_groups) in
// card_motion.cpp, and penalty cues, demand ghosts, stickers, callouts and the celebration in
// effects.cpp.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <qcoro/qcorotask.h>

#include "engine/events.h"
#include "fx/animation_stage.h"
#include "fx/animation_timing.h"
#include "fx/particles.h"
#include "platform/json.h"

class QAbstractAnimation;
class QGraphicsObject;

namespace kadi {

class CardView;
class ParticleBurst;
class Sounds;

namespace fx_keys {
inline constexpr std::string_view STICKER_EAT = "sticker.eat";
inline constexpr std::string_view STICKER_STUCK = "sticker.stuck";
inline constexpr std::string_view STICKER_BLOCK = "sticker.block";
inline constexpr std::string_view STICKER_SKIPPED = "sticker.skipped";
inline constexpr std::string_view STICKER_REVERSED = "sticker.reversed";
inline constexpr std::string_view STICKER_KICKBACK = "sticker.kickback";
inline constexpr std::string_view STICKER_AGAIN = "sticker.again";
inline constexpr std::string_view STICKER_CAUGHT = "sticker.caught";
inline constexpr std::string_view STICKER_WAITING = "sticker.waiting";
inline constexpr std::string_view CALLOUT_WON = "ui.callout_won";
inline constexpr std::string_view CALLOUT_CAUGHT = "ui.callout_caught";
inline constexpr std::string_view CALLOUT_UNCALLED = "ui.callout_uncalled";
inline constexpr std::string_view CALLOUT_HELD = "ui.callout_held";
inline constexpr std::string_view CALLOUT_PENALTY_HELD = "ui.callout_penalty_held";
inline constexpr std::string_view PENALTY_TARGET = "ui.penalty_target";
}  // namespace fx_keys

class AnimationDirector : public QObject {
	Q_OBJECT

public:
	// Washes and their colours.
	static inline const QColor DEMAND_TINT = QColor::fromRgbF(0.96f, 0.77f, 0.09f, 0.16f);
	static inline const QColor QUESTION_TINT = QColor::fromRgbF(0.28f, 0.55f, 0.96f, 0.14f);
	static inline const QColor KADI_STARS = QColor("#edc563");
	static inline const QColor BLOCK_SPARKLE = QColor("#91ceb3");
	// Cap of landing pulses per play; full weight of the pickup thud; pickup size of the spray.
	static constexpr int PENALTY_EAT_MAX_CARDS = 5;
	// Landing pulses fall at this share of each card's flight, with the landing ripples.
	static constexpr double LANDING_PULSE_SHARE = 0.82;
	// The shake: six offsets, each scaled by intensity x (1 - i/6), then back to rest.
	static constexpr std::array<std::pair<double, double>, 6> SHAKE_STEPS = {
	    {{1, 0}, {-1, 0}, {0, -1}, {0, 1}, {1, -1}, {-1, 1}}};
	// Drawing order of a wash on the overlay: above flights and banners.
	static constexpr double WASH_Z = 1900.0;

	static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> STICKER_EVENTS = {{
	    {Events::PENALTY_SERVED, fx_keys::STICKER_EAT},
	    {Events::QUESTION_UNANSWERED, fx_keys::STICKER_STUCK},
	    {Events::PENALTY_BLOCKED, fx_keys::STICKER_BLOCK},
	    {Events::PLAYER_SKIPPED, fx_keys::STICKER_SKIPPED},
	    {Events::DIRECTION_REVERSED, fx_keys::STICKER_REVERSED},
	    {Events::JACK_KICKBACK, fx_keys::STICKER_KICKBACK},
	    {Events::EXTRA_TURN, fx_keys::STICKER_AGAIN},
	    {Events::KADI_CAUGHT, fx_keys::STICKER_CAUGHT},
	    {Events::FINISH_HELD, fx_keys::STICKER_WAITING},
	    {Events::PENALTY_FINISH_HELD, fx_keys::STICKER_WAITING},
	}};
	static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> CALLOUT_EVENTS = {{
	    {Events::ROUND_WON, fx_keys::CALLOUT_WON},
	    {Events::KADI_CAUGHT, fx_keys::CALLOUT_CAUGHT},
	    {Events::KADI_CATCH_WINDOW_OPENED, fx_keys::CALLOUT_UNCALLED},
	    {Events::FINISH_HELD, fx_keys::CALLOUT_HELD},
	    {Events::PENALTY_FINISH_HELD, fx_keys::CALLOUT_PENALTY_HELD},
	}};
	// The sticker or callout key of an event type; "" for none.
	static std::string_view sticker_for(std::string_view type);
	static std::string_view callout_for(std::string_view type);

	// Lives under the stage's object; stage must outlive the director (it owns it).
	explicit AnimationDirector(AnimationStage* stage);
	~AnimationDirector() override;

	// ---- Set by the owner ------------------------------------------------------------------------
	// Multiplies every duration; 0 or less turns the director off. Larger is slower.
	double speed_scale = 1.0;
	AnimationStage* stage = nullptr;
	// When set, every played event is handed to its play_event.
	QPointer<Sounds> sounds;
	// Gates the per-event vibrations and the deal-arrival pulse.
	bool haptics = true;
	// true: a batch waits for each callout banner; false: the banner plays while the batch runs on.
	bool blocking_callouts = true;
	AnimationTiming timing = shipped_animation_timing();

	// Plays one batch strictly in order; returns when the last waited-for animation of the last
	// event has ended, at once when not enabled.
	QCoro::Task<> play(Json events);

	// ---- Shared operations -----------------------------------------------------------------------
	// seconds x speed_scale.
	double _duration(double seconds) const { return seconds * speed_scale; }
	// speed_scale > 0, the stage exists and it is still attached to the running screen.
	bool _enabled() const;
	// The pile centre for a seat below 0, else the seat's centre.
	QPointF _seat_point(int seat) const;
	// Places a burst at an overlay point and fires it (through the budget).
	void _burst(std::unique_ptr<ParticleBurst> burst, QPointF at);
	// Discards the burst when off and passes it through the particle budget (ParticleBudget: cut
	// or dropped so no more than its BUDGET particles are ever alive); attaches it to the overlay,
	// starts it, and frees it after its lifetime plus the clean-up delay.
	void _fire(std::unique_ptr<ParticleBurst> burst);
	// The table shake; not waited for.
	void _stage_shake(double intensity);
	// A whole-overlay wash that rises and falls; the caller waits for it.
	QCoro::Task<> _flash(QColor tint);
	// A whole-overlay flash up to alpha and back; not waited for.
	void _red_flash(QColor tint, double alpha);
	// The per-event vibration.
	void _buzz(const Json& event);
	// Landing pulses of an own play of n cards.
	void _buzz_card_landings(int n);
	// Plays a vibration pattern after a delay in seconds (already scaled), when haptics are on and
	// the director is still enabled then.
	void _buzz_later(std::string_view pattern, double seconds);
	// Waits seconds of the platform clock (already scaled).
	static QCoro::Task<> _wait(double seconds);
	// Waits for an animation to stop for any reason.
	static QCoro::Task<> _await_animation(QPointer<QAbstractAnimation> animation);
	// Particles of bursts now alive.
	int particle_load() const { return _particles.load(); }

	// ---- Card motion (card_motion.cpp) -----------------------------------------------------------
	QCoro::Task<> _deal(Json event);
	QCoro::Task<> _play_cards(Json event);
	QCoro::Task<> _draw_cards(Json event);
	QCoro::Task<> _pickup(Json event);

	// ---- Cues (effects.cpp) ----------------------------------------------------------------------
	QCoro::Task<> _penalty_stamp(Json event);
	QCoro::Task<> _penalty_badge(Json event);
	QCoro::Task<> _demand(Json event);
	void _sticker(int seat, std::string_view key);
	QCoro::Task<> _callout(Json event, std::string_view key);
	void _celebrate(int winner);
	// A sparkle burst in the tint at the seat's point.
	void _sparkle_at(int seat, QColor tint);
	void _show_pending_penalty_card(const QString& code, int target);
	void _clear_pending_penalty_card();
	void _bill_pending_penalty(int seat);
	void _clear_penalty_badge(int seat);
	void _clear_all_penalty_badges();

	// ---- Per-batch and per-table state ------------------------------------------------------------
	// The batch holds a ROUND_WON: its plays fly slower.
	bool _winning_play = false;
	// Cards of the batch's plays that have not started to fly yet.
	int _cards_to_come = 0;
	// Landed copies of the earlier cards of a multi-card play, until the heap is redrawn.
	std::vector<QPointer<QGraphicsObject>> _standins;
	// Receipts and the pending penalty card outlive a batch.
	std::map<int, QPointer<QGraphicsObject>> _penalty_badges;
	QPointer<CardView> _pending_penalty_card;
	int _pending_penalty_target = -1;
	ParticleBudget _particles;

	// Frees every landed copy still on the overlay.
	void _free_standins();

signals:
	// A batch has begun and ended (tests and tools follow the director through these).
	void batch_started(int events);
	void batch_finished();

private:
	QCoro::Task<> _play_one(Json event);
	// The receipts and pending card an event retires; done even while disabled.
	void _retire_cues(const Json& event);
};

}  // namespace kadi
