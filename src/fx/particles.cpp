/*
 * Simulates and paints one-shot particle bursts and holds the presets that configure them. A
 * preset returns an unstarted burst; start() builds the tinted strip, gives the particles their
 * birth times and random traits, and runs a clock whose ticks call _advance(). That method
 * releases due particles, moves the live ones and stores the time in _now, from which paint() and
 * alive_count() work out ages. ParticleBudget only keeps count: what admit() grants can go to
 * set_amount(), but only before start().
 */
#include "fx/particles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QRadialGradient>
#include <QLinearGradient>
#include <QVariantAnimation>

#include "game/ui/colors.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/motion.h"

namespace kadi {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

double pick(const ParticleBurst::Range& r) { return r.lo == r.hi ? r.lo : motion::cosmetic(r.lo, r.hi); }

// Mixes linearly between the two stops around t and holds the end colours outside them. Stops must
// be in ascending order, because the first one at or past t ends the search. With stops at 0,
// 0.25, 0.5, 0.75 and 1, t = 0.2 gives k = 0.2 / 0.25 = 0.8.
QColor ramp_at(const std::vector<std::pair<double, QColor>>& ramp, double t) {
	if (ramp.empty()) {
		return Qt::white;
	}
	if (t <= ramp.front().first) {
		return ramp.front().second;
	}
	for (std::size_t i = 1; i < ramp.size(); ++i) {
		if (t <= ramp[i].first) {
			const double span = ramp[i].first - ramp[i - 1].first;
			const double k = span > 0 ? (t - ramp[i - 1].first) / span : 1.0;
			return colors::mixed(ramp[i - 1].second, ramp[i].second, k);
		}
	}
	return ramp.back().second;
}

std::vector<std::pair<double, QColor>> palette_ramp(const std::vector<QColor>& list) {
	std::vector<std::pair<double, QColor>> ramp;
	const std::size_t n = list.size();
	for (std::size_t i = 0; i < n; ++i) {
		ramp.emplace_back(n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0, list[i]);
	}
	return ramp;
}

std::vector<std::pair<double, QColor>> two_tone(const QColor& a, const QColor& b) { return {{0.0, a}, {1.0, b}}; }

// A zero vector has no direction, so it becomes a unit vector to the right.
QPointF normalised(QPointF v) {
	const double len = std::hypot(v.x(), v.y());
	return len > 0 ? v / len : QPointF(1, 0);
}

std::unique_ptr<ParticleBurst> make(const ParticleBurst::Config& config) {
	return std::make_unique<ParticleBurst>(config);
}

constexpr QPointF UP{0, -1};
constexpr QPointF DOWN{0, 1};
constexpr QPointF RIGHT{1, 0};
constexpr QPointF LEFT{-1, 0};

}  // namespace

// Brings the copied config into the ranges the simulation relies on. The lifetime floor of 0.01 s
// keeps age / life in paint() from dividing by 0; an infinite or NaN lifetime becomes 1 s.
ParticleBurst::ParticleBurst(const Config& config, QGraphicsItem* parent) : KitItem(parent), _config(config) {
	_config.amount = std::max(0, _config.amount);
	_config.lifetime = std::isfinite(_config.lifetime) ? std::max(0.01, _config.lifetime) : 1.0;
	_config.explosiveness = std::clamp(_config.explosiveness, 0.0, 1.0);
	_config.direction = normalised(_config.direction);
	set_pointer_mode(PointerMode::IGNORE);
}

ParticleBurst::~ParticleBurst() {
	if (_clock) {
		// Owned by this object; stopping first keeps its last signals away from a half-gone burst.
		_clock->disconnect(this);
		_clock->stop();
	}
}

// Ignored after start(), as _particles is sized and its birth times are spread by then.
void ParticleBurst::set_amount(int amount) {
	if (!_started) {
		_config.amount = std::max(0, amount);
	}
}

void ParticleBurst::start() {
	if (_started) {
		return;
	}
	_started = true;
	_build_strip();
	_particles.resize(static_cast<std::size_t>(_config.amount));
	// With 26 particles, explosiveness 0.6 and lifetime 0.8 s, as in foil(), the window is 0.32 s
	// and lround(15.6) = 16 particles go at once. The other 10 are born 0.032 s apart, the last at
	// the end of the window. If all go at once, the division by n - at_once = 0 is not reached,
	// because i < at_once holds throughout.
	const double window = _config.lifetime * (1.0 - _config.explosiveness);
	const int n = _config.amount;
	const int at_once = static_cast<int>(std::lround(_config.explosiveness * n));
	for (int i = 0; i < n; ++i) {
		Particle& p = _particles[static_cast<std::size_t>(i)];
		// The explosive share at the start, the rest evenly over the window after it.
		p.born = i < at_once ? 0.0 : window * static_cast<double>(i - at_once + 1) / static_cast<double>(n - at_once);
		p.damping = pick(_config.damping);
		p.spin = pick(_config.spin);
		p.orbit = pick(_config.orbit) * 2.0 * std::numbers::pi;
		p.scale = pick(_config.scale);
		p.angle = _config.fixed_angle ? _config.angle : 0.0;
		p.tint = static_cast<int>(std::lround(motion::cosmetic(0.0, 1.0) * (Particles::RAMP_STEPS - 1)));
	}
	// The last particle is born as the window ends and still lives a full lifetime: 0.32 + 0.8 =
	// 1.12 s for foil().
	const double total = window + _config.lifetime;
	auto* anim = new QVariantAnimation(this);
	anim->setStartValue(0.0);
	anim->setEndValue(1.0);
	anim->setDuration(std::max(1, static_cast<int>(std::lround(total * 1000.0))));
	connect(anim, &QVariantAnimation::valueChanged, this, [this] {
		if (_clock) {
			_advance(_clock->currentTime() / 1000.0);
		}
	});
	// Steps to the exact end so the last particles expire. Even a burst of 0 particles counts as
	// emitting until then.
	connect(anim, &QAbstractAnimation::finished, this, [this, total] {
		_advance(total);
		_done = true;
	});
	_clock = anim;
	_advance(0.0);
	anim->start(QAbstractAnimation::DeleteWhenStopped);
}

int ParticleBurst::alive_count() const {
	if (!_started) {
		return 0;
	}
	int alive = 0;
	for (const Particle& p : _particles) {
		if (p.released && _now - p.born < _config.lifetime) {
			++alive;
		}
	}
	return alive;
}

void ParticleBurst::_release(Particle& p) {
	p.released = true;
	switch (_config.shape) {
	case Shape::POINT:
		p.pos = QPointF(0, 0);
		break;
	case Shape::SPHERE: {
		const double a = motion::cosmetic(0.0, 2.0 * std::numbers::pi);
		// The square root spreads particles evenly over the disc; a plain draw would crowd the
		// centre. With radius 20 a draw of 0.25 gives r = 10, a circle that holds a quarter of the
		// area.
		const double r = _config.radius * std::sqrt(motion::cosmetic(0.0, 1.0));
		p.pos = QPointF(std::cos(a) * r, std::sin(a) * r);
		break;
	}
	case Shape::RECT:
		p.pos = QPointF(motion::cosmetic(-_config.half_extents.width(), _config.half_extents.width()),
		                motion::cosmetic(-_config.half_extents.height(), _config.half_extents.height()));
		break;
	}
	const double heading = std::atan2(_config.direction.y(), _config.direction.x());
	const double a = heading + motion::cosmetic(-_config.spread, _config.spread) * DEG;
	const double speed = pick(_config.speed);
	p.vel = QPointF(std::cos(a) * speed, std::sin(a) * speed);
}

// Moves the burst from _now to now, both in seconds since start(). _now may change only after the
// loop, because the particles' step lengths are measured from it.
void ParticleBurst::_advance(double now) {
	const double life = _config.lifetime;
	QRectF bounds;
	bool any = false;
	for (Particle& p : _particles) {
		double dt = 0.0;
		if (!p.released) {
			if (p.born > now) {
				continue;
			}
			_release(p);
			// A particle due between two ticks moves only for the time since its birth.
			dt = now - p.born;
		} else {
			// Clipped at the end of the particle's life; once it has expired this is 0 or less and
			// the step below is skipped.
			dt = std::min(now, p.born + life) - std::max(_now, p.born);
		}
		if (dt > 0) {
			// The order matters: gravity changes the velocity, damping then shortens it, at most
			// to 0 and without turning it, and the position moves last.
			p.vel += _config.gravity * dt;
			const double speed = std::hypot(p.vel.x(), p.vel.y());
			if (p.damping > 0 && speed > 0) {
				p.vel *= std::max(0.0, speed - p.damping * dt) / speed;
			}
			p.pos += p.vel * dt;
			// Turns the position about the burst's origin and leaves the velocity alone. As y
			// points down, a positive turn runs clockwise.
			if (p.orbit != 0.0) {
				const double turn = p.orbit * dt;
				const double c = std::cos(turn);
				const double s = std::sin(turn);
				p.pos = QPointF(p.pos.x() * c - p.pos.y() * s, p.pos.x() * s + p.pos.y() * c);
			}
			if (!_config.fixed_angle) {
				p.angle += p.spin * dt;
			}
		}
		if (now - p.born < life) {
			const QPointF d(p.pos.x(), p.pos.y());
			bounds = any ? bounds.united(QRectF(d, QSizeF(0, 0))) : QRectF(d, QSizeF(0, 0));
			any = true;
		}
	}
	_now = now;
	// Room for the largest particle turned any way.
	const double reach = std::hypot(_cell.width(), _cell.height()) * 0.5 * std::max(1.0, _config.scale.hi);
	const QRectF next = any ? bounds.adjusted(-reach, -reach, reach, reach) : QRectF();
	// The scene must be told before boundingRect() changes, or its index goes stale. update()
	// stays outside the test because fades change even when the rectangle does not.
	if (next != _bounds) {
		prepareGeometryChange();
		_bounds = next;
	}
	update();
}

// Draws the texture RAMP_STEPS times side by side, cell k in the ramp colour at k / 15; a
// particle's tint is the index of its cell. The 6 by 10 paper gives a strip of 96 by 10.
void ParticleBurst::_build_strip() {
	const QImage& tex = Particles::texture(_config.texture);
	_cell = QSizeF(tex.size());
	QImage strip(tex.width() * Particles::RAMP_STEPS, tex.height(), QImage::Format_ARGB32_Premultiplied);
	strip.fill(Qt::transparent);
	QPainter painter(&strip);
	for (int k = 0; k < Particles::RAMP_STEPS; ++k) {
		const QColor c = ramp_at(_config.ramp, static_cast<double>(k) / (Particles::RAMP_STEPS - 1));
		painter.drawImage(k * tex.width(), 0, tinted(tex, c));
	}
	painter.end();
	_strip = QPixmap::fromImage(strip);
}

QRectF ParticleBurst::boundingRect() const { return _bounds; }

void ParticleBurst::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (!_started || _strip.isNull()) {
		return;
	}
	const double life = _config.lifetime;
	const double w = _cell.width();
	const double h = _cell.height();
	// At most a few hundred particles: one fragment list on the stack-like vector per frame.
	std::vector<QPainter::PixmapFragment> fragments;
	fragments.reserve(_particles.size());
	for (const Particle& p : _particles) {
		if (!p.released) {
			continue;
		}
		const double age = _now - p.born;
		if (age >= life) {
			continue;
		}
		// Opacity falls linearly from 1 at birth to 0 at the end of life. create() takes pos as
		// the fragment's centre, so scale and angle act about it.
		const double fade = 1.0 - age / life;
		fragments.push_back(QPainter::PixmapFragment::create(p.pos, QRectF(p.tint * w, 0, w, h), p.scale, p.scale,
		                                                     p.angle, fade));
	}
	if (!fragments.empty()) {
		painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
		painter->drawPixmapFragments(fragments.data(), static_cast<int>(fragments.size()), _strip);
	}
}

// Grants the full amount if it fits, otherwise half of it, at least MIN_CUT and at most the room.
// At a load of 200 a burst of 70 gets 35, at 240 a burst of 160 gets 20, and at 257 it gets
// nothing. Give the granted number back to release(), not the one asked for.
int ParticleBudget::admit(int amount) {
	if (amount <= 0) {
		return 0;
	}
	if (_load + amount <= BUDGET) {
		_load += amount;
		return amount;
	}
	// Halving once is not always enough under a storm of bursts: what still does not fit is cut to
	// the room left, and a burst without room for a few particles is not worth showing.
	const int room = BUDGET - _load;
	if (room < MIN_CUT) {
		return 0;
	}
	const int admitted = std::min(std::max(MIN_CUT, amount / 2), room);
	_load += admitted;
	return admitted;
}

void ParticleBudget::release(int amount) { _load = std::max(0, _load - std::max(0, amount)); }

bool Particles::enabled() { return motion::is_on(); }

const QImage& Particles::texture(ParticleBurst::Texture texture) {
	static const QImage dot = [] {
		QImage img(16, 16, QImage::Format_ARGB32_Premultiplied);
		img.fill(Qt::transparent);
		QPainter p(&img);
		QRadialGradient g(QPointF(8, 8), 8);
		g.setColorAt(0.0, QColor(255, 255, 255, 255));
		g.setColorAt(0.45, QColor(255, 255, 255, 204));
		g.setColorAt(1.0, QColor(255, 255, 255, 0));
		p.fillRect(img.rect(), g);
		return img;
	}();
	static const QImage paper = [] {
		QImage img(6, 10, QImage::Format_ARGB32_Premultiplied);
		img.fill(Qt::white);
		return img;
	}();
	static const QImage streak = [] {
		QImage img(28, 3, QImage::Format_ARGB32_Premultiplied);
		img.fill(Qt::transparent);
		QPainter p(&img);
		QLinearGradient g(QPointF(0, 0), QPointF(28, 0));
		g.setColorAt(0.0, QColor(255, 255, 255, 0));
		g.setColorAt(1.0, QColor(255, 255, 255, 255));
		p.fillRect(img.rect(), g);
		return img;
	}();
	switch (texture) {
	case ParticleBurst::Texture::PAPER:
		return paper;
	case ParticleBurst::Texture::STREAK:
		return streak;
	case ParticleBurst::Texture::DOT:
		break;
	}
	return dot;
}

namespace {

// The start of the bursts thrown up from a ball: amount, lifetime (s), ball radius, spread
// (degrees either side of up) and the pull back down.
ParticleBurst::Config rising_ball(int amount, double lifetime, double radius, double spread, double fall) {
	ParticleBurst::Config c;
	c.amount = amount;
	c.lifetime = lifetime;
	c.shape = ParticleBurst::Shape::SPHERE;
	c.radius = radius;
	c.direction = UP;
	c.spread = spread;
	c.gravity = QPointF(0, fall);
	return c;
}

}  // namespace

std::unique_ptr<ParticleBurst> Particles::confetti(double width) {
	ParticleBurst::Config c;
	c.amount = 160;
	c.lifetime = 2.6;
	c.shape = ParticleBurst::Shape::RECT;
	c.half_extents = QSizeF(std::max(width, 200.0) * 0.5, 8);
	c.direction = DOWN;
	c.spread = 32;
	c.gravity = QPointF(0, 520);
	c.speed = {60, 320};
	c.texture = ParticleBurst::Texture::PAPER;
	c.spin = {-420, 420};
	c.damping = {10, 40};
	c.scale = {0.7, 1.4};
	c.ramp = palette_ramp(PALETTE);
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::confetti_cannon(bool from_left) {
	ParticleBurst::Config c;
	c.amount = 70;
	c.lifetime = 2.6;
	// Aims about 19 degrees below level, so with 24 degrees of spread some paper starts slightly
	// upwards.
	c.direction = normalised(from_left ? QPointF(1, 0.35) : QPointF(-1, 0.35));
	c.spread = 24;
	c.gravity = QPointF(0, 520);
	c.speed = {380, 720};
	c.texture = ParticleBurst::Texture::PAPER;
	c.spin = {-420, 420};
	c.damping = {60, 140};
	c.scale = {0.7, 1.4};
	c.ramp = palette_ramp(PALETTE);
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::penalty(double strength) {
	// Ten particles per unit of strength, kept within 30 to 120: 2 gives 30, 5 gives 50, 15 gives
	// 120. A strength that is not finite gives 30.
	const double s = std::isfinite(strength) ? strength : 0.0;
	ParticleBurst::Config c = rising_ball(static_cast<int>(std::clamp(s * 10.0, 30.0, 120.0)), 1.1, 24, 180, 900);
	c.speed = {140, 420};
	c.scale = {0.55, 1.1};
	c.ramp = two_tone(QColor("#d92b2b"), QColor("#f5c518"));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::sparkle(const QColor& tint) {
	ParticleBurst::Config c = rising_ball(40, 0.9, 18, 60, 260);
	c.speed = {120, 280};
	c.scale = {0.5, 1.0};
	c.ramp = two_tone(tint, colors::lightened(tint, 0.4));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::stars(const QColor& tint) {
	ParticleBurst::Config c = rising_ball(36, 0.75, 10, 180, 120);
	c.speed = {180, 340};
	// Gravity aside, a star at 180 pixels/s damped by 380 stops in about half a second. Damping
	// exceeds the pull of 120, so a stopped star stays where it is.
	c.damping = {240, 380};
	c.scale = {0.6, 1.3};
	c.ramp = two_tone(colors::lightened(tint, 0.5), tint);
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::contact(const QColor& tint) {
	ParticleBurst::Config c;
	c.amount = 16;
	c.lifetime = 0.42;
	c.direction = UP;
	c.spread = 130;
	c.gravity = QPointF(0, 240);
	c.speed = {45, 135};
	c.scale = {0.4, 0.8};
	c.ramp = two_tone(tint, colors::lightened(tint, 0.3));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::puff() {
	ParticleBurst::Config c;
	c.amount = 12;
	c.lifetime = 0.36;
	c.shape = ParticleBurst::Shape::RECT;
	c.half_extents = QSizeF(40, 6);
	c.direction = DOWN;
	c.spread = 180;
	c.gravity = QPointF(0, -30);
	c.speed = {50, 120};
	c.damping = {180, 260};
	c.scale = {0.9, 1.6};
	c.ramp = two_tone(colors::rgba(1, 1, 1, 0.75), colors::rgba(0.85, 0.9, 1.0, 0.5));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::foil() {
	ParticleBurst::Config c;
	c.amount = 26;
	c.lifetime = 0.8;
	c.explosiveness = 0.6;
	c.shape = ParticleBurst::Shape::RECT;
	c.half_extents = QSizeF(46, 60);
	c.direction = UP;
	c.spread = 50;
	c.gravity = QPointF(0, -40);
	c.speed = {30, 110};
	c.scale = {0.45, 0.95};
	c.ramp = palette_ramp(JOKER_GLINTS);
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::streak(double heading) {
	ParticleBurst::Config c;
	const bool right = !(heading < 0);
	c.amount = 14;
	c.lifetime = 0.34;
	c.shape = ParticleBurst::Shape::RECT;
	c.half_extents = QSizeF(10, 22);
	c.direction = right ? RIGHT : LEFT;
	c.spread = 6;
	c.speed = {380, 560};
	c.texture = ParticleBurst::Texture::STREAK;
	// The streak texture is solid at its right end. Angle 0 keeps that end in front when flying
	// right, and 180 does so when flying left; a heading of 0 counts as right.
	c.fixed_angle = true;
	c.angle = right ? 0.0 : 180.0;
	c.scale = {0.6, 1.1};
	c.ramp = two_tone(QColor("#f5c518"), colors::rgba(1, 1, 1, 0.9));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::swirl(double heading) {
	ParticleBurst::Config c;
	// A negative heading circles anticlockwise on screen, any other clockwise. At 0.9 to 1.4 turns
	// per second for 0.7 s, a particle covers about 0.63 to 0.98 of a turn.
	const double sign = heading < 0 ? -1.0 : 1.0;
	c.amount = 22;
	c.lifetime = 0.7;
	c.shape = ParticleBurst::Shape::SPHERE;
	c.radius = 20;
	c.direction = RIGHT;
	c.spread = 180;
	c.speed = {20, 50};
	c.orbit = {0.9 * sign, 1.4 * sign};
	c.scale = {0.45, 0.85};
	c.ramp = two_tone(QColor("#f5c518"), QColor("#fff4c8"));
	return make(c);
}

std::unique_ptr<ParticleBurst> Particles::ash() {
	ParticleBurst::Config c;
	c.amount = 30;
	c.lifetime = 1.5;
	// 15 of the 30 particles go at once and the rest follow 0.05 s apart, so the burst lasts 2.25
	// s.
	c.explosiveness = 0.5;
	c.shape = ParticleBurst::Shape::SPHERE;
	c.radius = 34;
	c.direction = DOWN;
	c.spread = 70;
	c.gravity = QPointF(0, 70);
	c.speed = {10, 45};
	c.spin = {-90, 90};
	c.scale = {0.5, 1.0};
	c.ramp = two_tone(QColor("#8a8a99"), QColor("#4b4d5c"));
	return make(c);
}

}  // namespace kadi
