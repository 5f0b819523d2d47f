/*
 * Colour arithmetic on QColor's 0..1 channels. Each operation works in double and returns through
 * rgba, which clamps, so an amount outside 0..1 can push a channel no further than 0 or 1.
 */
#include "game/ui/colors.h"

#include <algorithm>

namespace kadi::colors {

namespace {
double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
}  // namespace

QColor rgba(double r, double g, double b, double a) {
	return QColor::fromRgbF(static_cast<float>(clamp01(r)), static_cast<float>(clamp01(g)),
	                        static_cast<float>(clamp01(b)), static_cast<float>(clamp01(a)));
}

QColor lightened(const QColor& c, double amount) {
	// Moves a channel part of its way to 1: 0.2 with amount 0.25 gives 0.2 + 0.8 * 0.25 = 0.4.
	auto up = [amount](double v) { return v + (1.0 - v) * amount; };
	return rgba(up(c.redF()), up(c.greenF()), up(c.blueF()), c.alphaF());
}

QColor darkened(const QColor& c, double amount) {
	auto down = [amount](double v) { return v * (1.0 - amount); };
	return rgba(down(c.redF()), down(c.greenF()), down(c.blueF()), c.alphaF());
}

QColor with_alpha(const QColor& c, double a) { return rgba(c.redF(), c.greenF(), c.blueF(), a); }

QColor mixed(const QColor& c, const QColor& target, double amount) {
	// An amount above 1 overshoots the target before the clamp: 0.2 toward 0.6 at 1.5 gives 0.8.
	auto mix = [amount](double x, double y) { return x + (y - x) * amount; };
	return rgba(mix(c.redF(), target.redF()), mix(c.greenF(), target.greenF()), mix(c.blueF(), target.blueF()),
	            mix(c.alphaF(), target.alphaF()));
}

QColor multiplied(const QColor& c, const QColor& tint) {
	return rgba(c.redF() * tint.redF(), c.greenF() * tint.greenF(), c.blueF() * tint.blueF(), c.alphaF() * tint.alphaF());
}

}  // namespace kadi::colors
