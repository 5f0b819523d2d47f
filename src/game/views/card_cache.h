#pragma once
// The table's cards are drawn from kept pictures: the whole card (face, corners, pips, badges) is
// one picture in window pixels, taken again only when the card changes or moves on the screen,
// and the face's own paint (its soft shadow is the costly part) is kept at the window's scale, so
// a card that only turns or slides does not paint its shadow again either.
class QGraphicsItem;

namespace kadi {

// The least and greatest scale a card picture is made at.
inline constexpr double CARD_PICTURE_MIN_SCALE = 0.25;
inline constexpr double CARD_PICTURE_MAX_SCALE = 4.0;
// The face's own picture is kept in item coordinates only this close to scale 1.
inline constexpr double CARD_CACHE_SCALE_TOLERANCE = 0.05;

// Room the pictures take in the program's picture cache, in KiB at scale 1 (a full table holds
// some fifty cards of about 150 KiB each) and at most; the room grows with the square of the scale.
inline constexpr double CARD_PICTURE_BUDGET_KB = 48.0 * 1024;
inline constexpr double CARD_PICTURE_MAX_BUDGET_KB = 256.0 * 1024;

void keep_card_picture(QGraphicsItem* card, double scale);
// Makes sure the picture cache has room for a table of card pictures at a scale (it is never made
// smaller).
void reserve_card_pictures(double scale);

}  // namespace kadi
