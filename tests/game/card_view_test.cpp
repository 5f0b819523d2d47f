/*
 * Drives card items in a scene on a hand-moved clock and checks what they build and how they
 * answer the pointer: layers, sizes and looks, then hover, press, hold, drag, shake and sway. The
 * helpers look through a card's kept picture, so tests find labels, icons and panels wherever they
 * hang. Pointer calls take scene points, and step() must run before an animated pose is read,
 * except at speed 0, where poses land at once. Cards added to the scene belong to it; tests delete
 * those they never add or must clear away before the next table row.
 */
#include "game/widgets/card_view.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <QLineF>
#include <QSignalSpy>

#include "game/ui/colors.h"
#include "game/ui/scene_drag.h"
#include "game/ui/style_box.h"
#include "game/ui/ui_keys.h"
#include "game/ui/overlay_layers.h"
#include "game/widgets/drop_zone.h"
#include "locale/string_keys.h"
#include "locale/strings.h"
#include "ui_fixture.h"

namespace kadi {
namespace {

using kadi_test::UiTest;

// The layers of an item; a card's are those of its kept picture and those beside it.
QList<QGraphicsItem*> layers_of(const QGraphicsItem* item) {
	QList<QGraphicsItem*> out;
	const auto* card = qgraphicsitem_cast<const CardView*>(item);
	for (QGraphicsItem* child : item->childItems()) {
		// The picture is a child of the card too, so its own children are listed in its place. For
		// an item that is not a card the cast gives null and the children are taken as they are.
		// Qt returns children in stacking order, which the tests rely on when they index the
		// results.
		if (card != nullptr && child == card->picture()) {
			out.append(child->childItems());
		} else {
			out.append(child);
		}
	}
	return out;
}

// Finds layers of one exact type, since qgraphicsitem_cast compares type() with T::Type. It goes
// no deeper than layers_of(): the rank labels inside a card's index boxes come from calling it on
// the box, not on the card.
template <class T>
QList<T*> children_of(const QGraphicsItem* item) {
	QList<T*> out;
	for (QGraphicsItem* child : layers_of(item)) {
		if (T* t = qgraphicsitem_cast<T*>(child)) {
			out.append(t);
		}
	}
	return out;
}

// The plain layer boxes (corner indices) directly under a card.
QList<KitItem*> index_boxes(const CardView* card) {
	QList<KitItem*> out;
	for (QGraphicsItem* child : layers_of(card)) {
		// An exact match, which leaves out panels, labels and images, as these report types of
		// their own. It is also what makes the cast below valid.
		if (child->type() == KitItem::Type) {
			out.append(static_cast<KitItem*>(child->toGraphicsObject()));
		}
	}
	return out;
}

// Knows a sender badge by its 18 by 18 size alone, so a change to the badge's size must be made
// here as well.
QList<Panel*> badges(const CardView* card) {
	QList<Panel*> out;
	for (Panel* p : children_of<Panel>(card)) {
		if (p->size() == QSizeF(18, 18)) {
			out.append(p);
		}
	}
	return out;
}

class CardViewTest : public UiTest {
protected:
	// Places the card and gives it to the scene, which then owns it; the pointer is returned so
	// that a card can be built and added in one line.
	CardView* add(CardView* card, QPointF at = QPointF(100, 100)) {
		card->setPos(at);
		scene->addItem(card);
		return card;
	}
	// The centre in scene coordinates for the card's present pose, as the pointer helpers expect.
	static QPointF centre_of(const CardView* card) { return card->mapToScene(card->rect().center()); }
};

TEST_F(CardViewTest, MiniSizesFollowTheSharedPileWidth) {
	const double inf = std::numeric_limits<double>::infinity();
	struct Row {
		double share, room;
		QSize size;
	};
	// width = min(clamp(share * 104, 34, 132), room); height = width * 148 / 104, both rounded.
	const Row rows[] = {
	    {0.3, inf, {34, 48}},  {0.52, inf, {54, 77}}, {1.05, inf, {109, 155}},
	    {5.0, inf, {132, 188}}, {0.52, 40, {40, 57}}, {0.52, 20, {20, 28}},
	};
	// 0.3 * 104 = 31.2 is raised to 34, and 34 * 148 / 104 = 48.4 gives 48. The room is applied
	// after the clamp, so a room of 20 wins over the minimum of 34 and gives 20 by 28. Infinite
	// room sets no limit.
	for (const Row& row : rows) {
		SCOPED_TRACE(row.share);
		EXPECT_EQ(CardView::mini_size(row.share, row.room), row.size);
	}
}

TEST_F(CardViewTest, LabelsInksAndIconsByCode) {
	struct Row {
		const char* code;
		QString label;
		QColor ink;
		const char* icon;
	};
	const QString joker = QString::fromStdString(Strings::text(string_keys::CARD_JOKER));
	const Row rows[] = {
	    {"TH", QStringLiteral("10\n\u2665"), CardView::INK_RED, "H"},
	    {"AS", QStringLiteral("A\n\u2660"), CardView::INK_DARK, "S"},
	    {"7D", QStringLiteral("7\n\u2666"), CardView::INK_RED, "D"},
	    {"QC", QStringLiteral("Q\n\u2663"), CardView::INK_DARK, "C"},
	    {"JOK2", joker, CardView::JOKER_PURPLE, "JOK"},
	    {"5X", QStringLiteral("5\n?"), CardView::INK_DARK, "JOK"},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.code);
		EXPECT_EQ(CardView::label_for(row.code), row.label);
		EXPECT_EQ(CardView::ink_for(row.code), row.ink);
		// Equal cache keys mean the very same shared image and not merely one that looks alike.
		// The unknown suit in "5X" falls back to a question mark, dark ink and the joker's icon.
		EXPECT_EQ(CardView::suit_texture(row.code).cacheKey(), CardView::SUIT_TEXTURES[row.icon].cacheKey());
	}
	EXPECT_EQ(CardView::suit_texture_of("Z").cacheKey(), CardView::SUIT_TEXTURES["JOK"].cacheKey());
	for (const char* key : {"S", "H", "D", "C", "JOK"}) {
		EXPECT_FALSE(CardView::SUIT_TEXTURES[key].isNull()) << key;
		EXPECT_GT(qAlpha(CardView::SUIT_TEXTURES[key].pixel(CardView::SUIT_TEXTURES[key].width() / 2,
		                                                     CardView::SUIT_TEXTURES[key].height() / 2)),
		          200)
		    << key << " icon has a shape in its middle";
	}
}

TEST_F(CardViewTest, FaceOfADefaultHandCard) {
	auto* card = add(new CardView("TH"));
	EXPECT_EQ(card->size(), QSizeF(104, 150));
	// f = 0.13 * 150 = 19.5: rank font 19, boxes 42.9 x 26.325 inset 6.825 and 3.9.
	const QList<KitItem*> boxes = index_boxes(card);
	ASSERT_EQ(boxes.size(), 2);
	for (KitItem* box : boxes) {
		// All the index measures scale with f = 19.5: the box is 2.2 f by 1.35 f, its insets are
		// 0.35 f and 0.2 f, and the suit icon is 1.15 f wide. A card of another height needs other
		// numbers here.
		EXPECT_NEAR(box->size().width(), 42.9, 1e-9);
		EXPECT_NEAR(box->size().height(), 26.325, 1e-9);
		const QList<Label*> ranks = children_of<Label>(box);
		ASSERT_EQ(ranks.size(), 1);
		EXPECT_EQ(ranks[0]->text(), "10");
		EXPECT_EQ(ranks[0]->font_size(), 19);
		EXPECT_EQ(ranks[0]->color(), CardView::INK_RED);
		ASSERT_EQ(children_of<ImageItem>(box).size(), 1);
		EXPECT_NEAR(children_of<ImageItem>(box)[0]->size().width(), 22.425, 1e-9);
	}
	EXPECT_NEAR(boxes[0]->pos().x(), 6.825, 1e-9);
	EXPECT_NEAR(boxes[0]->pos().y(), 3.9, 1e-9);
	// The mirrored copy: same insets from the bottom-right corner, turned half round.
	EXPECT_NEAR(boxes[1]->pos().x(), 104 - 6.825 - 42.9, 1e-9);
	EXPECT_NEAR(boxes[1]->pos().y(), 150 - 3.9 - 26.325, 1e-9);
	EXPECT_NEAR(boxes[1]->angle(), M_PI, 1e-9);
	// Centre pip: 1.9 * 0.26 * 150 = 74.1, centred.
	const QList<ImageItem*> pips = children_of<ImageItem>(card);
	// One image, because the two corner icons belong to the index boxes and are not direct layers
	// of the card.
	ASSERT_EQ(pips.size(), 1);
	EXPECT_NEAR(pips[0]->size().width(), 74.1, 1e-9);
	EXPECT_NEAR(pips[0]->pos().x() + 74.1 / 2, 52, 1e-9);
	// Depth edges.
	const QList<Panel*> panels = children_of<Panel>(card);
	ASSERT_EQ(panels.size(), 2);
	EXPECT_EQ(panels[0]->objectName(), ui_keys::CARD_HIGHLIGHT.data());
	EXPECT_EQ(panels[1]->objectName(), ui_keys::CARD_EDGE.data());
	// The highlight draws its left and top sides and the edge its right and bottom, so together
	// they give the face a lit and a shaded side. Both are 98 by 144, the 104 by 150 card less 3
	// px all round.
	EXPECT_EQ(panels[0]->style().border, QMarginsF(2, 2, 0, 0));
	EXPECT_EQ(panels[1]->style().border, QMarginsF(0, 0, 2, 3));
	EXPECT_EQ(panels[0]->size(), QSizeF(98, 144));
}

TEST_F(CardViewTest, BorderFollowsSelectionRimAndPlayability) {
	struct Row {
		const char* name;
		bool selected;
		QColor rim;
		bool playable;
		qreal width;
		QColor border;
	};
	const QColor rim(0x2e, 0x8b, 0x57);
	const Row rows[] = {
	    {"plain", false, Qt::transparent, true, 3, CardView::INK_DARK},
	    {"selected", true, rim, true, 5, CardView::SELECTED},
	    {"rim", false, rim, true, 4, rim},
	    {"unplayable", false, Qt::transparent, false, 3, CardView::UNPLAYABLE_BORDER},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		// The "selected" row also has a rim, which shows that selection wins over it in both width
		// and colour. The card never joins a scene, so the loop deletes it.
		auto* card = new CardView("QS", CardView::SIZE_HAND, row.playable, row.rim);
		card->set_selected(row.selected);
		const StyleBox& normal = card->look(CardView::Look::NORMAL);
		EXPECT_EQ(normal.border_width(), row.width);
		EXPECT_EQ(normal.border_color, row.border);
		EXPECT_EQ(normal.fill, CardView::FACE);
		// Disabling a face card does not change its look; the greyed border comes from `playable`.
		// A face-down card differs and darkens when disabled.
		EXPECT_EQ(card->look(CardView::Look::DISABLED), normal);
		delete card;
	}
}

TEST_F(CardViewTest, AJokerHasItsFoilAndCyanBorder) {
	auto* card = add(new CardView("JOK1"));
	ASSERT_NE(card->foil(), nullptr);
	EXPECT_EQ(card->foil()->objectName(), ui_keys::JOKER_FOIL.data());
	// Inset 7 px on every side: 104 - 14 = 90 and 150 - 14 = 136.
	EXPECT_EQ(card->foil()->pos(), QPointF(7, 7));
	EXPECT_EQ(card->foil()->size(), QSizeF(90, 136));
	EXPECT_DOUBLE_EQ(card->foil()->opacity(), 0.62);
	EXPECT_EQ(card->look(CardView::Look::NORMAL).border_color, CardView::JOKER_CYAN);
	EXPECT_EQ(card->look(CardView::Look::NORMAL).fill, QColor(0xff, 0xf9, 0xff));
	EXPECT_EQ(card->look(CardView::Look::HOVER).border_color, CardView::JOKER_PINK);
	// Joker pip: 2.25 * 39 = 87.75.
	EXPECT_NEAR(children_of<ImageItem>(card)[0]->size().width(), 87.75, 1e-9);
	// The shimmer: under the pointer the foil brightens and slides to 3 px from the left edge.
	hover(centre_of(card));
	step(300);
	EXPECT_NEAR(card->foil()->opacity(), 0.95, 1e-6);
	EXPECT_NEAR(card->foil()->x(), 3.0, 1e-6);
	hover(nowhere());
	step(300);
	EXPECT_NEAR(card->foil()->opacity(), 0.62, 1e-6);
	EXPECT_NEAR(card->foil()->x(), 7.0, 1e-6);
	// A card on the stack is fine here because no scene ever owns it.
	CardView plain("9C");
	EXPECT_EQ(plain.foil(), nullptr);
}

TEST_F(CardViewTest, RenderedFaceShowsInkOnFace) {
	set_speed(0);
	// At the scene's origin, so the pixel positions read below are also positions on the card.
	add(new CardView("TH"), QPointF(0, 0));
	const QImage image = render(QSize(140, 180));
	// The centre pip is red ink, the face between pip and index is the face colour.
	const QColor pip = image.pixelColor(52, 75);
	EXPECT_GT(pip.red(), 180);
	EXPECT_LT(pip.green(), 80);
	// Right of the centre pip, which ends near x = 89, and clear of the upper index box, which
	// ends near x = 50.
	const QColor face = image.pixelColor(95, 45);
	EXPECT_EQ(face, CardView::FACE);
	EXPECT_EQ(image.pixelColor(52, 1), CardView::INK_RED);  // the 3 px border in the suit's ink
	// Outside the rounded corner only the faint shadow shows.
	EXPECT_LT(qAlpha(image.pixel(0, 0)), 64);
}

TEST_F(CardViewTest, ABackHasItsCaptionAndLooks) {
	auto* back = add(CardView::face_down());
	EXPECT_TRUE(back->is_back());
	EXPECT_EQ(back->code(), "");
	EXPECT_EQ(back->caption(), QString::fromStdString(Strings::text(string_keys::CARD_BACK)));
	EXPECT_EQ(back->caption_size(), 13);
	EXPECT_EQ(back->look(CardView::Look::NORMAL).fill, CardView::BACK);
	EXPECT_EQ(back->look(CardView::Look::NORMAL).border_color, CardView::SELECTED);
	EXPECT_EQ(back->look(CardView::Look::DISABLED).fill, colors::darkened(CardView::BACK, 0.35));
	EXPECT_EQ(back->look(CardView::Look::DISABLED).border_color, CardView::UNPLAYABLE_BORDER);
	EXPECT_EQ(back->caption_color(), CardView::SELECTED);
	// The caption's colour is read again after the change, since it follows the disabled state
	// just as the border does.
	back->set_disabled(true);
	EXPECT_EQ(back->caption_color(), CardView::UNPLAYABLE_BORDER);
	EXPECT_TRUE(index_boxes(back).isEmpty());
	EXPECT_EQ(children_of<Panel>(back).size(), 2);  // only the depth edges
}

TEST_F(CardViewTest, GhostsAreSeeThroughOutlines) {
	const QColor ink = CardView::ink_for_suit("H");
	auto* suit = add(CardView::suit_ghost("H", ink));
	EXPECT_EQ(suit->size(), CardView::SIZE_PILE);
	EXPECT_TRUE(suit->is_disabled());
	EXPECT_EQ(suit->pointer_mode(), KitItem::PointerMode::IGNORE);
	// The same fill and border in every look, so no state can make a ghost stand out as a real
	// card would.
	for (auto look : {CardView::Look::NORMAL, CardView::Look::HOVER, CardView::Look::PRESSED, CardView::Look::DISABLED}) {
		EXPECT_EQ(suit->look(look).fill, colors::with_alpha(ink, 0.1));
		EXPECT_EQ(suit->look(look).border_color, colors::with_alpha(ink, 0.85));
	}
	ASSERT_EQ(children_of<ImageItem>(suit).size(), 1);
	EXPECT_DOUBLE_EQ(children_of<ImageItem>(suit)[0]->size().width(), 52);

	auto* card = add(CardView::card_ghost("TS", CardView::ink_for("TS"), QSizeF(100, 140)));
	const QList<KitItem*> rows = index_boxes(card);
	// A card ghost carries a single row of rank and suit, where a real face has two mirrored ones.
	ASSERT_EQ(rows.size(), 1);
	const QList<Label*> ranks = children_of<Label>(rows[0]);
	ASSERT_EQ(ranks.size(), 1);
	EXPECT_EQ(ranks[0]->text(), "10");
	EXPECT_EQ(ranks[0]->font_size(), 36);  // int(0.26 * 140)
	EXPECT_DOUBLE_EQ(children_of<ImageItem>(rows[0])[0]->size().width(), 22);
	// A press on a ghost neither refuses nor presses.
	QSignalSpy refused(card, &CardView::refused);
	// An ordinary disabled card would emit refused on such a click. Ghosts ignore the pointer, so
	// nothing comes of it.
	click(centre_of(card));
	EXPECT_EQ(refused.count(), 0);
}

TEST_F(CardViewTest, SenderBadgesSitInsideTheSmallestFace) {
	const QSize mini = CardView::mini_size(0.3);
	auto* a = add(new CardView("5H", mini));
	auto* b = add(new CardView("6H", mini), QPointF(200, 100));
	a->add_sender_badge(colors::RED, "A");
	b->add_sender_badge(colors::GOLD, "B");
	for (auto [card, initial] : {std::pair{a, "A"}, std::pair{b, "B"}}) {
		const QList<Panel*> found = badges(card);
		ASSERT_EQ(found.size(), 1);
		// The smallest face is 34 by 48. A badge 18 wide at x = 14 ends at 32, which leaves 2 px
		// to the card's edge.
		EXPECT_EQ(found[0]->pos(), QPointF(14, 2));
		EXPECT_TRUE(card->rect().contains(found[0]->mapRectToParent(found[0]->rect())));
		const QList<Label*> text = children_of<Label>(found[0]);
		ASSERT_EQ(text.size(), 1);
		EXPECT_EQ(text[0]->text(), initial);
		EXPECT_EQ(text[0]->font_size(), 11);
	}
	// Restyling drops every decoration.
	a->set_rim(colors::GOLD);
	EXPECT_TRUE(badges(a).isEmpty());
}

TEST_F(CardViewTest, PickPunchAddsARingOfTheCardsSize) {
	auto* card = add(new CardView("5H", CardView::mini_size(0.52)));
	card->play_pick_punch();
	const QList<Panel*> rings = [&] {
		QList<Panel*> out;
		for (Panel* p : children_of<Panel>(card)) {
			// The ring is told from the depth edges by its border colour.
			if (p->style().border_color == CardView::SELECTED) {
				out.append(p);
			}
		}
		return out;
	}();
	ASSERT_EQ(rings.size(), 1);
	EXPECT_EQ(rings[0]->size(), QSizeF(54, 77));
	EXPECT_EQ(rings[0]->style().border_width(), 4);
	EXPECT_EQ(rings[0]->style().radius(), 14);
	// The punch has been started but the clock has not moved, so the scale is still the resting
	// one.
	EXPECT_EQ(card->scale_xy(), QPointF(1, 1));
	step(30);
	EXPECT_LT(card->scale_xy().x(), 1.0);  // squeezing toward 0.82
	step(400);
	EXPECT_NEAR(card->scale_xy().x(), 1.0, 1e-9);
	EXPECT_EQ(children_of<Panel>(card).size(), 2) << "the ring is gone, the depth edges stay";
	// A settle scale is where the punch ends.
	card->play_pick_punch(QPointF(1.1, 1.1));
	step(400);
	EXPECT_NEAR(card->scale_xy().x(), 1.1, 1e-9);
}

TEST_F(CardViewTest, DrawingOrderFollowsStackHoverAndRaise) {
	auto* card = add(new CardView("9S"));
	card->set_stack_index(12);
	EXPECT_EQ(card->zValue(), 12);
	hover(centre_of(card));
	EXPECT_TRUE(card->is_hovering());
	// Hovering adds 1000 to the stack index, which puts the card above its neighbours; raising
	// adds 500.
	EXPECT_EQ(card->zValue(), 1012);
	hover(nowhere());
	EXPECT_EQ(card->zValue(), 12);
	card->set_stack_index(12, true);
	EXPECT_EQ(card->zValue(), 512);
	card->set_stack_index(20, true);
	hover(centre_of(card));
	// The two offsets add up: 20 + 500 + 1000 = 1520, so a hovered raised card is drawn over the
	// other raised ones.
	EXPECT_EQ(card->zValue(), layers::HAND_RAISED + layers::HAND_HOVERED + 20);
}

// The picture covers what the card's current look draws, shadow included, and no more than a few
// units beyond it: a sway or pulse repaints the picture's area, and a hover's larger shadow must
// not be cut off.
TEST_F(CardViewTest, ThePictureCoversTheShadowOfTheLookShownAndLittleMore) {
	// With motion off each look is reached at once, so check() can follow a pointer call without a
	// step().
	set_speed(0);
	auto* card = add(new CardView("7H"));
	auto* back = add(CardView::face_down(), QPointF(300, 0));
	back->set_disabled(true);
	const QRectF hover_extent = style_box_extent(card->rect(), card->look(CardView::Look::HOVER));
	const auto check = [](const CardView* c, CardView::Look expected) {
		// A failed ASSERT leaves just this lambda; the steps after it still run.
		ASSERT_EQ(c->current_look(), expected);
		const QRectF bounds = c->picture()->boundingRect();
		const QRectF drawn = style_box_extent(c->rect(), c->look(expected)).united(c->rect());
		EXPECT_TRUE(bounds.contains(drawn)) << "drawn beyond the picture";
		// At most 8 units in all, both sides together.
		EXPECT_LE(bounds.width() - drawn.width(), 8.0);
		EXPECT_LE(bounds.height() - drawn.height(), 8.0);
	};
	struct Step {
		const char* name;
		std::function<void()> act;
		CardView::Look look;
	};
	// Taken once while the card is at rest, so that each step points at the same place whatever
	// pose the card has by then.
	const QPointF centre = centre_of(card);
	// The order matters, because each step starts from the state the one before left: a release
	// finds the pointer still over the card and so returns to HOVER, not NORMAL.
	const std::vector<Step> steps = {
	    {"at rest", [] {}, CardView::Look::NORMAL},
	    {"hovered", [&] { hover(centre); }, CardView::Look::HOVER},
	    {"pressed", [&] { press(centre); }, CardView::Look::PRESSED},
	    {"released", [&] { release(centre); }, CardView::Look::HOVER},
	    {"left", [&] { hover(nowhere()); }, CardView::Look::NORMAL},
	    {"hovered again", [&] { hover(centre); }, CardView::Look::HOVER},
	};
	for (const Step& s : steps) {
		SCOPED_TRACE(s.name);
		s.act();
		check(card, s.look);
	}
	hover(nowhere());
	// The picture has to shrink again after a hover. If it kept the larger size, every later sway
	// would repaint the area of a shadow no longer drawn.
	EXPECT_LT(card->picture()->boundingRect().bottom(), hover_extent.bottom()) << "a resting card's picture is tight";
	check(back, CardView::Look::DISABLED);
}

TEST_F(CardViewTest, HoverLiftsOnlyCardsThatMayHover) {
	struct Row {
		const char* name;
		bool selected, disabled, playable, hover_always, lifts;
	};
	// hover_always overrides a disabled card but not a selected one, as the last two rows show.
	const Row rows[] = {
	    {"playable", false, false, true, false, true},
	    {"selected", true, false, true, false, false},
	    {"unplayable", false, false, false, false, false},
	    {"disabled", false, true, true, false, false},
	    {"disabled with hover_always", false, true, true, true, true},
	    {"selected with hover_always", true, false, true, true, false},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		auto* card = add(new CardView("4C"));
		card->set_selected(row.selected);
		card->set_disabled(row.disabled);
		card->set_playable(row.playable);
		card->set_hover_always(row.hover_always);
		hover(centre_of(card));
		step(200);
		// is_hovering() tells whether the card has lifted, not whether the pointer is over it,
		// which it is in every row.
		EXPECT_EQ(card->is_hovering(), row.lifts);
		if (row.lifts) {
			// scale = rest * (l * 0.985, l * 1.015) with l in [1.05, 1.11]
			EXPECT_GE(card->scale_xy().x(), 1.05 * 0.985 - 1e-9);
			EXPECT_LE(card->scale_xy().y(), 1.11 * 1.015 + 1e-9);
			EXPECT_LE(std::abs(card->angle()), 0.05 + 1e-9);
		} else {
			EXPECT_EQ(card->scale_xy(), QPointF(1, 1));
		}
		hover(nowhere());
		step(250);
		EXPECT_NEAR(card->scale_xy().x(), 1.0, 1e-9);
		EXPECT_NEAR(card->angle(), 0.0, 1e-9);
		// The next row's card is placed at the same spot, so this one must be gone before the
		// pointer comes back.
		delete card;
	}
}

TEST_F(CardViewTest, HoverLiftsAtOnceWhenMotionIsOff) {
	set_speed(0);
	auto* card = add(new CardView("4C"));
	// No step() before the checks: at speed 0 both the lift and the return are complete when
	// hover() returns.
	hover(centre_of(card));
	EXPECT_GT(card->scale_xy().y(), 1.05);
	hover(nowhere());
	EXPECT_EQ(card->scale_xy(), QPointF(1, 1));
}

TEST_F(CardViewTest, ADisabledCardRefusesAndAnEnabledOnePresses) {
	auto* card = add(new CardView("KH"));
	card->set_disabled(true);
	QSignalSpy refused(card, &CardView::refused);
	QSignalSpy pressed(card, &CardView::pressed);
	click(centre_of(card));
	EXPECT_EQ(refused.count(), 1);
	EXPECT_EQ(pressed.count(), 0);
	card->set_disabled(false);
	press(centre_of(card));
	EXPECT_EQ(pressed.count(), 0) << "pressed comes with the release";
	release(centre_of(card));
	EXPECT_EQ(refused.count(), 1);
	EXPECT_EQ(pressed.count(), 1);
	// The right button does neither; a blank disabled back never refuses.
	click(centre_of(card));
	press(centre_of(card), Qt::RightButton);
	release(centre_of(card), Qt::RightButton);
	// Two left clicks on the enabled card so far; the right button has added nothing.
	EXPECT_EQ(pressed.count(), 2);
	auto* back = add(CardView::face_down(), QPointF(300, 100));
	back->set_disabled(true);
	QSignalSpy back_refused(back, &CardView::refused);
	click(centre_of(back));
	EXPECT_EQ(back_refused.count(), 0);
}

TEST_F(CardViewTest, ADraggableCardTakesOtherCardsButNotItsOwnCode) {
	auto* card = new CardView("7S");
	// The payload a dragged card carries: an object with the card's code under "kadi_card".
	// can_drop() turns down one without that key, an array, and the card's own code.
	const Json other = {{"kadi_card", "8S"}};
	EXPECT_FALSE(card->can_drop(other)) << "not draggable";
	card->set_draggable(true);
	EXPECT_TRUE(card->can_drop(other));
	EXPECT_FALSE(card->can_drop(Json{{"kadi_card", "7S"}}));
	EXPECT_FALSE(card->can_drop(Json{{"card", "8S"}}));
	EXPECT_FALSE(card->can_drop(Json::array({"8S"})));
	QSignalSpy dropped(card, &CardView::reorder_dropped);
	// The signal carries the code of the card that arrives, not of the card it lands on, so a
	// listener must know the receiver by the sender.
	card->drop(other);
	ASSERT_EQ(dropped.count(), 1);
	EXPECT_EQ(dropped[0][0].toString(), "8S");
	delete card;
}

TEST_F(CardViewTest, ALongPressCommitsTheHoldAndDragsWithoutMotion) {
	auto* source = add(new CardView("7S"), QPointF(100, 600));
	auto* target = add(new CardView("9D"), QPointF(300, 600));
	source->set_draggable(true);
	target->set_draggable(true);
	QSignalSpy held(source, &CardView::hold_committed);
	QSignalSpy pressed(source, &CardView::pressed);
	QSignalSpy reordered(target, &CardView::reorder_dropped);

	press(centre_of(source));
	EXPECT_TRUE(source->is_held());
	// The hold commits at 320 ms: nothing at 319, and the next millisecond both emits
	// hold_committed and starts the drag, with no pointer motion needed.
	clock.advance(319);
	EXPECT_EQ(held.count(), 0);
	EXPECT_FALSE(SceneDrag::is_active());
	clock.advance(1);
	EXPECT_EQ(held.count(), 1);
	ASSERT_TRUE(SceneDrag::is_active());
	EXPECT_EQ(SceneDrag::payload(), (Json{{"kadi_card", "7S"}}));
	// The preview is a second CardView with the same code and size, so the source stays where it
	// is during the drag.
	auto* preview = qgraphicsitem_cast<CardView*>(SceneDrag::preview());
	ASSERT_NE(preview, nullptr);
	EXPECT_EQ(preview->code(), "7S");
	EXPECT_EQ(preview->size(), source->size());
	EXPECT_DOUBLE_EQ(preview->opacity(), 0.9);
	EXPECT_EQ(preview->mapToScene(preview->rect().center()), centre_of(source)) << "held by its centre";

	drag_to(centre_of(target));
	release(centre_of(target));
	EXPECT_FALSE(SceneDrag::is_active());
	EXPECT_FALSE(source->is_held());
	// The card under the release reports the drop, with the source's code; the source itself emits
	// no pressed.
	ASSERT_EQ(reordered.count(), 1);
	EXPECT_EQ(reordered[0][0].toString(), "7S");
	EXPECT_EQ(pressed.count(), 0) << "a drag is no press";
}

TEST_F(CardViewTest, AShortPressIsATapAndCancelsTheHold) {
	auto* card = add(new CardView("7S"));
	card->set_draggable(true);
	QSignalSpy held(card, &CardView::hold_committed);
	QSignalSpy pressed(card, &CardView::pressed);
	press(centre_of(card));
	EXPECT_TRUE(card->is_hovering()) << "the pointer is over the card it presses";
	step(100);
	// Squashed to (1.02, 0.975) times the scale at the press; the squash took over the lift.
	EXPECT_NEAR(card->scale_xy().y(), 0.975, 1e-9);
	release(centre_of(card));
	// Well past the 320 ms of a hold, so a timer left running after the release would show up as a
	// hold here.
	clock.advance(500);
	EXPECT_EQ(held.count(), 0);
	EXPECT_EQ(pressed.count(), 1);
	EXPECT_FALSE(card->is_held());
	EXPECT_NEAR(card->scale_xy().y(), 0.975, 1e-9) << "a hovered card keeps its scale when the hold ends";
	hover(nowhere());
	step(250);
	EXPECT_NEAR(card->scale_xy().y(), 1.0, 1e-9);
}

TEST_F(CardViewTest, MotionStartsADragOnlyFromADraggableEnabledCard) {
	struct Row {
		const char* name;
		bool draggable, disabled, drags;
	};
	const Row rows[] = {
	    {"draggable", true, false, true},
	    {"not draggable", false, false, false},
	    {"disabled", true, true, false},
	};
	for (const Row& row : rows) {
		SCOPED_TRACE(row.name);
		auto* card = add(new CardView("3C"), QPointF(100, 600));
		card->set_draggable(row.draggable);
		card->set_disabled(row.disabled);
		QSignalSpy held(card, &CardView::hold_committed);
		press(centre_of(card));
		// A move of 50 px before the hold is due. It ends the hold in every row, even where no
		// drag may start, and so no late hold_committed follows.
		drag_to(centre_of(card) + QPointF(40, -30));
		EXPECT_EQ(SceneDrag::is_active(), row.drags);
		EXPECT_FALSE(card->is_held());
		clock.advance(400);
		EXPECT_EQ(held.count(), 0);
		release(centre_of(card) + QPointF(40, -30));
		EXPECT_FALSE(SceneDrag::is_active());
		// The next row's card takes the same place and must be the one under the pointer.
		delete card;
	}
}

TEST_F(CardViewTest, AHandCardDroppedOnTheZoneHandsOverItsCode) {
	auto* card = add(new CardView("QH"), QPointF(100, 700));
	card->set_draggable(true);
	auto* zone = new DropZone;
	zone->set_size(CardView::SIZE_PILE);
	zone->setPos(400, 300);
	scene->addItem(zone);
	QSignalSpy dropped(zone, &DropZone::card_dropped);
	press(centre_of(card));
	// This first move starts the drag and the next carries it to the zone, which lights up while
	// the card is over it and goes dark again on the drop.
	drag_to(centre_of(card) + QPointF(30, 0));
	drag_to(zone->scene_centre());
	EXPECT_TRUE(zone->hot());
	release(zone->scene_centre());
	ASSERT_EQ(dropped.count(), 1);
	EXPECT_EQ(dropped[0][0].toString(), "QH");
	EXPECT_FALSE(zone->hot());
}

TEST_F(CardViewTest, ShakeSwingsAboutTheStartAndIgnoresASecondShake) {
	auto* card = add(new CardView("2C"), QPointF(100, 100));
	card->shake();
	EXPECT_TRUE(card->is_shaking());
	step(45);
	// The swings go 6 right, 6 left and 3 right in 45 ms each, then return to the start within 60
	// ms: 106, 94, 103, 100.
	EXPECT_NEAR(card->x(), 106, 0.01);
	card->shake(3.0);  // ignored: one shake at a time
	step(45);
	// Still the full 6 px to the left, so the second call changed neither the strength nor the
	// starting point.
	EXPECT_NEAR(card->x(), 94, 0.01);
	step(45);
	EXPECT_NEAR(card->x(), 103, 0.01);
	step(60);
	EXPECT_NEAR(card->x(), 100, 0.01);
	EXPECT_FALSE(card->is_shaking());
	set_speed(0);
	// With motion off a shake does not begin at all, so the card has no offset to undo.
	card->shake();
	EXPECT_FALSE(card->is_shaking());
	EXPECT_EQ(card->x(), 100);
}

TEST_F(CardViewTest, IdleSwaySwingsAboutTheRestAndYieldsToHover) {
	auto* card = add(new CardView("6S"));
	// The argument becomes the rest rotation in radians, and the sway swings up to 0.045 to either
	// side of it.
	card->play_idle_sway(0.1);
	EXPECT_TRUE(card->is_swaying());
	EXPECT_DOUBLE_EQ(card->rest_rotation(), 0.1);
	step(520);  // the first swing sets out from where the card stood (0), at most one beat
	double lowest = 1, highest = -1;
	// Samples about 1.3 s of the swing in 16 ms frames, to find the extremes it reaches.
	for (int i = 0; i < 80; ++i) {
		step(16);
		lowest = std::min(lowest, card->angle());
		highest = std::max(highest, card->angle());
	}
	EXPECT_GE(lowest, 0.1 - 0.045 - 1e-9);
	EXPECT_LE(highest, 0.1 + 0.045 + 1e-9);
	EXPECT_GT(highest - lowest, 0.02) << "it moved";
	// Hover suspends the sway at the rest rotation; leaving resumes it once the pose settles.
	hover(centre_of(card));
	step(200);
	// The hover tilt of up to 0.05 is measured from the rest rotation, not from zero.
	EXPECT_NEAR(card->angle(), 0.1, 0.05 + 1e-9);
	hover(nowhere());
	step(200);
	EXPECT_TRUE(card->is_swaying());
	const double before = card->angle();
	step(200);
	EXPECT_NE(card->angle(), before) << "swaying again";
	// Stopping freezes the card at its present angle and does not ease it back to the rest
	// rotation.
	card->stop_idle_sway();
	const double stopped = card->angle();
	step(300);
	EXPECT_EQ(card->angle(), stopped) << "stopped where it stood";
}

TEST_F(CardViewTest, TheSwayStepsByAFractionOfAUnitAtTheCornersAndHoldsBetweenSteps) {
	auto* card = add(new CardView("6S"));
	const double rest = 0.1;
	card->play_idle_sway(rest);
	step(520);  // into the endless swing
	// The farthest point of the card (its shadow's corner) from the point it turns about.
	const QRectF bounds = card->boundingRect();
	double reach = 0.0;
	for (const QPointF corner : {bounds.topLeft(), bounds.topRight(), bounds.bottomLeft(), bounds.bottomRight()}) {
		// A turn by a small angle moves a corner by about angle times reach, so the farthest
		// corner sets how fine the steps must be. With a reach of 100, for instance, 0.35 units
		// allow 0.0035 radians.
		reach = std::max(reach, QLineF(card->pivot(), corner).length());
	}
	std::vector<double> angles;
	for (int i = 0; i < 120; ++i) {
		step(16);
		angles.push_back(card->angle());
	}
	double smallest = 1.0;
	int held = 0;
	for (std::size_t i = 1; i < angles.size(); ++i) {
		const double moved = std::abs(angles[i] - angles[i - 1]);
		// An exact comparison is right here: a frame that keeps its step returns the very same
		// value.
		if (moved == 0.0) {
			++held;
		} else {
			// The smallest change seen between two frames stands for the grid's step. It starts at
			// 1.0, far above any real move, so the assertion below fails if the card never moved.
			smallest = std::min(smallest, moved);
		}
	}
	// Every angle lies on one grid about the rest rotation, whose step moves a corner by at most
	// 0.35 units (a slow end of the swing moves one step at a time); near the ends a frame keeps
	// the last step, and has nothing to draw again.
	ASSERT_LT(smallest, 1.0);
	EXPECT_LE(smallest * reach, 0.35 + 1e-9);
	for (const double angle : angles) {
		// Counted from the rest rotation in grid steps, every angle must come out as a whole
		// number, within rounding.
		const double steps = (angle - rest) / smallest;
		EXPECT_NEAR(steps, std::round(steps), 1e-6) << angle;
	}
	EXPECT_GT(held, 0);
	const auto [low, high] = std::minmax_element(angles.begin(), angles.end());
	EXPECT_GT(*high - *low, 0.02) << "it still swings";
}

TEST_F(CardViewTest, RestRotationWaitsForTheLeavePoseWhileHovered) {
	auto* card = add(new CardView("6S"));
	hover(centre_of(card));
	step(200);
	// While the card is hovered the new rest rotation is just stored; the pose takes it up when
	// the pointer leaves.
	card->set_rest_rotation(0.2);
	EXPECT_NE(card->angle(), 0.2);
	hover(nowhere());
	step(250);
	EXPECT_NEAR(card->angle(), 0.2, 1e-9);
	// Not hovered now, so the angle changes at once, without a step().
	card->set_rest_rotation(-0.1);
	EXPECT_DOUBLE_EQ(card->angle(), -0.1);
}

TEST_F(CardViewTest, SharedSizesApplyToCardsBuiltAfterwards) {
	const QSizeF saved = CardView::SIZE_HAND;
	auto* before = new CardView("AH");
	// SIZE_HAND is shared and writable, and a card reads it when built: `before` keeps 104 by 150,
	// while `after` and the face-down card get the new size.
	CardView::SIZE_HAND = QSizeF(80, 80 * CardView::HAND_ASPECT);
	auto* after = new CardView("AH");
	auto* back = CardView::face_down();
	// Put back before any check, so that later tests build their cards at the usual size.
	CardView::SIZE_HAND = saved;
	EXPECT_EQ(before->size(), QSizeF(104, 150));
	EXPECT_EQ(after->size(), QSizeF(80, 80 * CardView::HAND_ASPECT));
	EXPECT_EQ(back->size(), after->size());
	delete before;
	delete after;
	delete back;
}

}  // namespace
}  // namespace kadi
