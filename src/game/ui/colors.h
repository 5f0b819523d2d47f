#pragma once
// The shared colours of every screen and the colour operations the widgets use.
#include <QColor>

namespace kadi::colors {

inline const QColor GOLD{0xf5, 0xc5, 0x18};   // primary buttons, the winner, own rows, titles
inline const QColor INK{0x1b, 0x1b, 0x2b};    // text on gold and on seat colours
inline const QColor PALE{0xe8, 0xe8, 0xf2};   // ordinary text
inline const QColor QUIET{0x6f, 0x72, 0x90};  // secondary text and outlines
inline const QColor RED{0xd9, 0x2b, 0x2b};    // costs, knockouts, destructive answers
inline const QColor SHEET_PANEL{0x1b, 0x1e, 0x30};
inline const QColor SHEET_BORDER{0x77, 0x7e, 0x9e};

// A colour from channels 0..1.
QColor rgba(double r, double g, double b, double a = 1.0);
// Each of red, green and blue c becomes c + (1 - c) * amount; alpha stays.
QColor lightened(const QColor& c, double amount);
// Each of red, green and blue c becomes c * (1 - amount); alpha stays.
QColor darkened(const QColor& c, double amount);
// The same red, green and blue at alpha a.
QColor with_alpha(const QColor& c, double a);
// Straight interpolation of all four channels from c toward target.
QColor mixed(const QColor& c, const QColor& target, double amount);
// Channel by channel product (a tint laid over a colour).
QColor multiplied(const QColor& c, const QColor& tint);

}  // namespace kadi::colors
