#pragma once
// One-shot particle bursts of the table: confetti and cannons for a won round, sprays and dust for
// penalties, sparkles, stars, streaks, swirls, puffs, foil and ash.
//
// A ParticleBurst is a small emitter of our own painted with QPainter. Its item position is the
// burst's origin; particles live in its local coordinates. start() releases the share
// `explosiveness` of the particles at once and the rest evenly over lifetime x (1 - explosiveness);
// each then lives `lifetime` seconds under gravity, damping, spin and orbit, fading from opaque to
// transparent. Lifetimes are real seconds: they do not follow the animation speed.
//
// Drawing is one batched blit per frame: at start the burst tints its texture into a small strip
// of pictures (one per step along its colour ramp), and each frame draws every live particle as a
// fragment of that strip. Nothing is rasterised again while it runs.
#include <memory>
#include <vector>

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include "fx/fx_item_types.h"
#include "game/ui/kit_item.h"

class QVariantAnimation;

namespace kadi {

class ParticleBurst : public KitItem {
	Q_OBJECT
public:
	enum { Type = fx_item_types::PARTICLE_BURST };
	enum class Shape { POINT, SPHERE, RECT };
	enum class Texture { DOT, PAPER, STREAK };

	struct Range {
		double lo = 0.0;
		double hi = 0.0;
	};

	// What a maker sets (pixels, seconds, degrees).
	struct Config {
		int amount = 8;
		double lifetime = 1.0;
		double explosiveness = 0.9;
		Shape shape = Shape::POINT;
		double radius = 0.0;      // SPHERE
		QSizeF half_extents;      // RECT
		QPointF direction{1, 0};  // normalised
		double spread = 45.0;     // either side of direction
		QPointF gravity;          // pixels/s², y down
		Range speed;
		Range damping;   // pixels/s² taken off the speed
		Range spin;      // degrees/s
		Range orbit;     // full turns per second about the origin
		Range scale{1.0, 1.0};
		// Initial colours: stops at offsets 0..1; each particle picks a random place along them.
		std::vector<std::pair<double, QColor>> ramp{{0.0, Qt::white}, {1.0, Qt::white}};
		Texture texture = Texture::DOT;
		// Particles keep this angle (degrees) instead of starting at 0 and spinning.
		bool fixed_angle = false;
		double angle = 0.0;
	};

	explicit ParticleBurst(const Config& config, QGraphicsItem* parent = nullptr);
	~ParticleBurst() override;
	int type() const override { return Type; }

	const Config& config() const { return _config; }
	int amount() const { return _config.amount; }
	// Changes the number of particles; only before start (the budget halves a burst).
	void set_amount(int amount);
	double lifetime() const { return _config.lifetime; }

	// Releases the particles; a second call does nothing.
	void start();
	bool is_emitting() const { return _started && !_done; }
	// Particles released and not yet expired.
	int alive_count() const;

	QRectF boundingRect() const override;
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
	struct Particle {
		QPointF pos;
		QPointF vel;
		double born = 0.0;  // seconds after start
		double damping = 0.0;
		double spin = 0.0;
		double orbit = 0.0;  // radians per second
		double angle = 0.0;
		double scale = 1.0;
		int tint = 0;  // cell of the strip
		bool released = false;
	};

	void _advance(double now);
	void _release(Particle& p);
	void _build_strip();

	Config _config;
	std::vector<Particle> _particles;
	QPixmap _strip;
	QSizeF _cell;
	QRectF _bounds;
	double _now = 0.0;
	bool _started = false;
	bool _done = false;
	QPointer<QVariantAnimation> _clock;
};

// The particles of bursts alive at once. A burst that would take the load over BUDGET is halved
// (never below MIN_CUT) and cut to the room left, so the load never passes BUDGET however many
// bursts arrive; with no room for MIN_CUT particles it is refused.
class ParticleBudget {
public:
	static constexpr int BUDGET = 260;
	static constexpr int MIN_CUT = 4;

	// The amount a burst of amount particles may fire with, taken onto the load; 0 means discard it.
	int admit(int amount);
	// Takes a fired burst's amount off the load again (never below 0).
	void release(int amount);
	int load() const { return _load; }

private:
	int _load = 0;
};

class Particles {
public:
	static inline const std::vector<QColor> PALETTE{QColor("#1f4fd8"), QColor("#f5c518"), QColor("#d92b2b"),
	                                                QColor("#7b2ff7"), QColor("#18c29c")};
	static inline const std::vector<QColor> JOKER_GLINTS{QColor("#1fd6ff"), QColor("#ff3cac"), QColor("#7b2ff7"),
	                                                     QColor("#fff4c8")};
	// Steps of a burst's colour ramp that get a picture of their own.
	static constexpr int RAMP_STEPS = 16;

	// The player's animation speed setting is above 0; bursts are discarded otherwise.
	static bool enabled();

	// The three shared textures (white on transparency), made on first use.
	static const QImage& texture(ParticleBurst::Texture texture);

	// Each maker returns a fresh burst, configured and not emitting.
	static std::unique_ptr<ParticleBurst> confetti(double width);
	static std::unique_ptr<ParticleBurst> confetti_cannon(bool from_left);
	static std::unique_ptr<ParticleBurst> penalty(double strength);
	static std::unique_ptr<ParticleBurst> sparkle(const QColor& tint);
	static std::unique_ptr<ParticleBurst> stars(const QColor& tint);
	static std::unique_ptr<ParticleBurst> contact(const QColor& tint);
	static std::unique_ptr<ParticleBurst> puff();
	static std::unique_ptr<ParticleBurst> foil();
	static std::unique_ptr<ParticleBurst> streak(double heading);
	static std::unique_ptr<ParticleBurst> swirl(double heading);
	static std::unique_ptr<ParticleBurst> ash();
};

}  // namespace kadi
