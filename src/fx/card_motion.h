#pragma once
// Card motion of the animation director: the one flight routine every card shares, the landing
// offsets of a multi-card chain and the bundles of a pickup. The director's _deal, _play_cards,
// _draw_cards and _pickup (card_motion.cpp) are built from these.
//
// A flight attaches the card to the stage's overlay above everything else on it, lifts it (when
// asked) while it waits its turn, then flies it along an arc — a lob, or a flat fast throw —
// fading it in, scaling and turning it, optionally turning a flip card over, and at the end runs
// the landing callback, squashes, and frees the card or keeps it as a landed copy. Each card
// carries its own animation: freeing the card ends its flight quietly, and every late callback
// checks that the director still exists and is enabled.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointF>
#include <QPointer>

class QAbstractAnimation;

namespace kadi {

class AnimationDirector;
class KitItem;

// How a flight goes; every field is optional.
struct FlightOptions {
	// Scale at take-off; the card ends at 1, or ABSORB_SCALE when absorbed.
	double start_scale = 1.0;
	// Ends small and fades out at the end (a card swallowed by the own hand).
	bool absorb = false;
	// Fades out at the end (a card swallowed by another seat's fan).
	bool vanish = false;
	// Lands exactly on the target; otherwise the landing is pulled inside the overlay.
	bool exact = false;
	// Fully opaque from the start; otherwise fades in at take-off.
	bool opaque = false;
	// A flat fast throw (low arc, cubic ease-out) instead of a lob (high arc, sine ease-in-out).
	bool direct_throw = false;
	// Rotation at take-off in degrees; otherwise a lean against the direction of travel.
	std::optional<double> start_rotation;
	// Pixels the card lifts straight up during its start delay.
	double rise = 0.0;
	// Rotation at landing in degrees.
	double spin = 0.0;
	// Share of the flight at which a flip card starts to turn over; below 0 never.
	double flip_at = -1.0;
	// Runs when the flight ends.
	std::function<void()> on_land;
	// A small squash on landing.
	bool land_pop = false;
	// Stays on the overlay as a landed copy until the director frees it.
	bool keep = false;
};

namespace card_motion {

inline constexpr double ABSORB_SCALE = 0.62;
inline constexpr double Z_FLIGHT = 1800.0;
// Landings are pulled this far inside the overlay's edges.
inline constexpr double EDGE_MARGIN = 8.0;
// The most bundles a pickup flies, and the time over which their starts are spread at most.
inline constexpr int MAX_BUNDLES = 18;
inline constexpr double MAX_BUNDLE_SPREAD = 1.15;
inline constexpr double PICKUP_LEAD = 0.12;
inline constexpr double RISE_LIFT = 0.12;
inline constexpr double OWN_PLAY_RISE = 22.0;

struct ChainLanding {
	QPointF offset;
	double rotation = 0.0;  // radians
};

// Where the card at depth (0 = the last card of the chain) lands relative to the pile centre: the
// card aimed at next lands square; each card further down lies further left and lower, turned
// +4 degrees at even depths and -4 at odd.
ChainLanding chain_landing(int depth);
// The bundles a pickup of count cards flies: at most MAX_BUNDLES, each of one card or more, adding
// up to count; earlier bundles carry the extra cards.
std::vector<int> pickup_groups(int count);

// The point pulled inside the director's overlay so that a card of that extent stays EDGE_MARGIN
// from every edge.
QPointF safe_card_center(const AnimationDirector& director, QPointF point, QSizeF extent);

// Flies card (taking it onto the overlay) from one overlay point to another over seconds after
// delay (both already scaled); the handle of its animation, none when the card could not fly.
QPointer<QAbstractAnimation> fly(AnimationDirector& director, std::unique_ptr<KitItem> card, QPointF from, QPointF to,
                                 double seconds, double delay, FlightOptions options);

}  // namespace card_motion

}  // namespace kadi
