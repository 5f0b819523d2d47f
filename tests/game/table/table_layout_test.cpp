// The table in its window, as a player sees it: the design size that follows the window, the
// relayout and the one settle refresh after a burst of resizes, desktop and handheld card bounds,
// every control inside the window and nothing overlapping at the common window sizes (on the
// rendered picture), the fades at the sides of a hand that scrolls, and the screenshot key.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QKeyEvent>
#include <QPixmap>

#include "engine/table_fixture.h"
#include "fx/fx_item_types.h"
#include "game/sheets/text_field.h"
#include "game/table/table_screen.h"
#include "game/table/table_layout.h"
#include "game/table/table_window.h"
#include "game/ui/item_types.h"
#include "game/ui/kit_widgets.h"
#include "game/views/card_cache.h"
#include "game/views/score_chip.h"
#include "game/views/table_views.h"
#include "game/views/view_types.h"
#include "game/widgets/card_view.h"
#include "meta/settings.h"
#include "players/bot.h"
#include "players/player.h"
#include "table_test_support.h"

namespace kadi {
namespace {

using table_test::advance;
using table_test::TableRig;

TableScreen::Players person_and_bots(int seats) {
	TableScreen::Players players;
	players.push_back(std::make_shared<Human>("Person"));
	for (int seat = 1; seat < seats; ++seat) {
		players.push_back(std::make_shared<Bot>("Bot " + std::to_string(seat), Personality::CALM));
	}
	return players;
}

std::vector<std::string> cards(int count) {
	static const char* ranks[] = {"4", "5", "6", "7", "9", "T", "K"};
	static const char* suits[] = {"S", "H", "D", "C"};
	std::vector<std::string> out;
	for (int i = 0; static_cast<int>(out.size()) < count; ++i) {
		out.push_back(std::string(ranks[i % 7]) + suits[(i / 7) % 4]);
	}
	return out;
}

// A table of four in the game's window at a size, the person to play a hand of the given size.
class WindowedTable {
public:
	WindowedTable(QSize window_size, int hand = 7, std::vector<std::string> extra = {}) {
		std::vector<std::string> args = {"--seed", "5", "--players", "4", "--think", "0", "--anim", "0"};
		args.insert(args.end(), extra.begin(), extra.end());
		rig = std::make_unique<TableRig>(args);
		window = std::make_unique<TableWindow>(&rig->scene);
		window->resize(window_size);
		window->show();
		rig->table->set_up();
		rig->table->stage_position(TableFixture::build({cards(hand), {"8C", "8D"}, {"QC", "QD", "3C"}, {"JS"}}, "9H"),
		                           person_and_bots(4));
		advance(*rig, 2 * TableScreen::FRAME_MS);
	}
	~WindowedTable() {
		window.reset();
		rig.reset();
		table_test::flush();
	}
	TableScreen& table() const { return *rig->table; }
	TableLayout& layout() const { return *rig->table->_layout; }
	TableViews& views() const { return *rig->table->_views; }
	QSizeF design() const { return rig->table->boundingRect().size(); }
	void resize(QSize size) {
		window->resize(size);
		table_test::flush();
	}
	// The window as drawn now.
	QImage picture() const { return window->viewport()->grab().toImage(); }
	// A scene rectangle in window pixels.
	QRect on_window(const QRectF& scene_rect) const { return window->mapFromScene(scene_rect).boundingRect(); }

	std::unique_ptr<TableRig> rig;
	std::unique_ptr<TableWindow> window;
};

class TableLayoutTest : public testing::Test {
protected:
	void SetUp() override { table_test::application(); }
	void TearDown() override {
		TableLayout::set_display_name({});
		TableScreen::_force_handheld = false;
		SettingsStore::data() = SettingsStore::_defaults();
	}
};

TEST_F(TableLayoutTest, DesignSizeKeepsTheShorterSideWithinTheScaleBounds) {
	struct Case {
		QSize window;
		QSize design;
	};
	const std::vector<Case> cases = {
		{{720, 1280}, {720, 1280}},   // scale 1
		{{1440, 2560}, {720, 1280}},  // scale 2, the most
		{{468, 800}, {720, 1230}},    // scale 0.65, the least that still gives 720
		{{400, 700}, {615, 1076}},    // below it the design shrinks with the window
		{{1920, 1080}, {1280, 720}},  // a landscape desktop window
		{{3000, 2000}, {1500, 1000}}, // past double scale the design grows
	};
	for (const Case& c : cases) {
		EXPECT_EQ(TableLayout::design_size_for(c.window), c.design) << c.window.width() << "x" << c.window.height();
	}
	EXPECT_TRUE(TableLayout::design_size_for(QSize(0, 900)).isEmpty());
}

TEST_F(TableLayoutTest, WithoutAWindowTheDesignSizeStays) {
	TableRig rig({"--seed", "5", "--players", "2", "--think", "0", "--anim", "0"});
	rig.table->set_up();
	advance(rig, 3 * TableScreen::FRAME_MS);
	EXPECT_EQ(rig.table->boundingRect().size(), QSizeF(TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT));
}

TEST_F(TableLayoutTest, PhoneAndDesktopWindowsLayOutAndEveryResizeRelays) {
	TableLayout::set_display_name("xcb");
	WindowedTable t(QSize(720, 1280));
	EXPECT_EQ(t.design(), QSizeF(720, 1280));
	EXPECT_EQ(t.rig->scene.sceneRect(), QRectF(0, 0, 720, 1280));
	EXPECT_TRUE(TableLayout::_is_desktop());

	t.resize(QSize(1920, 1080));
	EXPECT_EQ(t.design(), QSizeF(1280, 720));
	advance(*t.rig, TableLayout::SETTLE_MS + TableScreen::FRAME_MS);
	// The column fills the landscape design: the views span its width, the hand sits at its foot.
	EXPECT_NEAR(t.views().size().width(), 1280, 0.5);
	EXPECT_LE(t.views().hand()->sceneBoundingRect().bottom(), 720.5);
	// The window shows the design size stretched to fill it, at one scale.
	EXPECT_NEAR(t.window->transform().m11(), 1.5, 1e-9);
	EXPECT_NEAR(t.window->transform().m22(), 1.5, 1e-9);

	// A shrug of a pixel or two is no new layout.
	t.resize(QSize(1921, 1081));
	EXPECT_EQ(t.design(), QSizeF(1280, 720));
}

TEST_F(TableLayoutTest, ABurstOfResizesGivesOneSettleRefreshWithFreshCardSizes) {
	WindowedTable t(QSize(720, 1100));
	int settles = 0;
	QObject::connect(&t.layout(), &TableLayout::settled, [&settles] { ++settles; });
	const double hand_before = CardView::SIZE_HAND.width();

	for (int step = 0; step < 5; ++step) {
		t.resize(QSize(720 - 40 * step, 1100 - 70 * step));
		t.rig->clock.advance(5);
	}
	EXPECT_EQ(settles, 0);
	EXPECT_TRUE(t.layout().refresh_queued());
	advance(*t.rig, TableLayout::SETTLE_MS);
	EXPECT_EQ(settles, 1);
	EXPECT_FALSE(t.layout().refresh_queued());
	// 560 x 820 is scale 0.78: the design keeps 720 across and grows in height.
	EXPECT_EQ(t.design(), QSizeF(720, 1054));
	EXPECT_NE(CardView::SIZE_HAND.width(), 0.0);
	const double hand_after = CardView::SIZE_HAND.width();
	// The shorter design gives the hand cards less room in height; they were sized again.
	EXPECT_LE(hand_after, hand_before);
	for (const CardView* card : t.rig->hand_cards()) {
		EXPECT_NEAR(card->card_size().width(), hand_after, 0.01);
	}

	// A later resize settles again, once.
	t.resize(QSize(1280, 800));
	advance(*t.rig, TableLayout::SETTLE_MS + TableScreen::FRAME_MS);
	EXPECT_EQ(settles, 2);
}

TEST_F(TableLayoutTest, DesktopHandCardsGrowPastTheHandheldBoundUnlessHandheldIsForced) {
	struct Case {
		std::string display;
		bool as_phone;
		bool desktop;
	};
	const std::vector<Case> cases = {
		{"xcb", false, true},
		{"xcb", true, false},
		{"Android", false, false},
		{"headless", false, false},
		{"offscreen", false, true},
		{"offscreen", true, false},
		{"minimal", false, true},
	};
	for (const Case& c : cases) {
		TableLayout::set_display_name(c.display);
		std::vector<std::string> extra;
		if (c.as_phone) {
			extra.push_back("--as-phone");
		}
		WindowedTable t(QSize(1440, 2560), 5, extra);
		EXPECT_EQ(TableLayout::_is_desktop(), c.desktop) << c.display << (c.as_phone ? " --as-phone" : "");
		EXPECT_EQ(TableLayout::_hand_max_width(), c.desktop ? 210.0 : 152.0);
		const std::vector<CardView*> hand = t.rig->hand_cards();
		ASSERT_FALSE(hand.empty());
		// 720 x 1280 design units: the width allows about 160 units a card.
		if (c.desktop) {
			EXPECT_GT(hand.front()->card_size().width(), 152.0);
		} else {
			EXPECT_DOUBLE_EQ(hand.front()->card_size().width(), 152.0);
		}
		TableScreen::_force_handheld = false;
	}
}

// One control a player must see whole: its name and the item.
struct Control {
	std::string name;
	const QGraphicsItem* item;
};

// The controls and rows of the table a player reads or touches; other parts of the table add
// theirs here.
std::vector<Control> controls_of(const WindowedTable& t) {
	TableViews& v = t.views();
	std::vector<Control> out = {
		{"opponents", v.opponents()}, {"status", v.status()},      {"piles", v.piles()},
		{"action row", v.action_row()}, {"score chip", v.score_chip()}, {"hand", v.hand()},
	};
	for (const CardView* card : t.rig->hand_cards()) {
		out.push_back({"hand card " + card->code().toStdString(), card});
	}
	for (QGraphicsItem* child : v.action_row()->childItems()) {
		if (child->isVisible()) {
			out.push_back({"action row item", child});
		}
	}
	return out;
}

// The rows of the column, which must not overlap one another.
std::vector<Control> rows_of(const WindowedTable& t) {
	TableViews& v = t.views();
	return {{"opponents", v.opponents()}, {"status", v.status()}, {"piles", v.piles()},
	        {"action row", v.action_row()}, {"hand", v.hand()}};
}

QRectF laid_out(const QGraphicsItem* item) {
	if (const auto* kit = dynamic_cast<const KitItem*>(item)) {
		return kit->mapRectToScene(kit->rect());
	}
	return item->sceneBoundingRect();
}

// True when the picture inside the area is not all one colour (something is drawn there).
bool drawn(const QImage& picture, const QRect& area) {
	const QRect inside = area.intersected(picture.rect());
	if (inside.isEmpty()) {
		return false;
	}
	const QRgb first = picture.pixel(inside.topLeft());
	for (int y = inside.top(); y <= inside.bottom(); y += 2) {
		for (int x = inside.left(); x <= inside.right(); x += 2) {
			if (picture.pixel(x, y) != first) {
				return true;
			}
		}
	}
	return false;
}

TEST_F(TableLayoutTest, NothingOverlapsAndEveryControlIsInsideTheWindow) {
	TableLayout::set_display_name("xcb");
	for (const QSize size : {QSize(360, 560), QSize(720, 1100), QSize(1280, 800), QSize(1920, 1080)}) {
		SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
		WindowedTable t(size);
		advance(*t.rig, TableLayout::SETTLE_MS + TableScreen::FRAME_MS);
		const QImage picture = t.picture();
		ASSERT_EQ(picture.size(), size);
		const QRect window_rect(QPoint(0, 0), size);
		for (const Control& control : controls_of(t)) {
			if (!control.item->isVisible()) {
				continue;
			}
			const QRect on_window = t.on_window(laid_out(control.item));
			EXPECT_TRUE(window_rect.adjusted(-1, -1, 1, 1).contains(on_window))
				<< control.name << " at " << on_window.x() << "," << on_window.y() << " " << on_window.width() << "x"
				<< on_window.height();
			if (!laid_out(control.item).isEmpty() && control.name != "action row") {
				EXPECT_TRUE(drawn(picture, on_window)) << control.name << " is not drawn";
			}
		}
		const std::vector<Control> rows = rows_of(t);
		for (std::size_t a = 0; a < rows.size(); ++a) {
			for (std::size_t b = a + 1; b < rows.size(); ++b) {
				const QRectF overlap = laid_out(rows[a].item).intersected(laid_out(rows[b].item));
				EXPECT_TRUE(overlap.isEmpty() || overlap.height() < 1.0)
					<< rows[a].name << " overlaps " << rows[b].name << " by " << overlap.height();
			}
		}
		// Every text a player reads is shown whole.
		for (QGraphicsItem* item : t.rig->scene.items()) {
			const auto* label = qgraphicsitem_cast<const Label*>(item);
			if (label == nullptr || !label->isVisible() || label->text().isEmpty()) {
				continue;
			}
			EXPECT_EQ(label->shown_text(), label->text()) << label->text().toStdString() << " is cut";
			EXPECT_TRUE(window_rect.adjusted(-1, -1, 1, 1).contains(t.on_window(laid_out(label))))
				<< label->text().toStdString() << " runs out of the window";
		}
	}
}

TEST_F(TableLayoutTest, AtTheSmallestWindowEveryControlTakesItsTouch) {
	WindowedTable t(QSize(360, 560));
	// Below 468 pixels the design shrinks: 360 x 560 lays out as 553 x 861 units.
	EXPECT_EQ(t.design(), QSizeF(553, 861));
	std::vector<const QGraphicsItem*> touchable;
	for (const CardView* card : t.rig->hand_cards()) {
		touchable.push_back(card);
	}
	for (QGraphicsItem* child : t.views().action_row()->childItems()) {
		if (child->isVisible() && child->acceptedMouseButtons() != Qt::NoButton) {
			touchable.push_back(child);
		}
	}
	ASSERT_FALSE(touchable.empty());
	for (const QGraphicsItem* item : touchable) {
		// Somewhere on the control, in the window, the scene hands a press to it (or a part of it).
		const QRectF area = laid_out(item);
		bool reached = false;
		for (double fx : {0.5, 0.2, 0.1}) {
			const QPointF at(area.left() + area.width() * fx, area.top() + area.height() * 0.5);
			const QPoint pixel = t.window->mapFromScene(at);
			if (!t.window->viewport()->rect().contains(pixel)) {
				continue;
			}
			for (QGraphicsItem* hit : t.window->items(pixel)) {
				if (hit == item || item->isAncestorOf(hit)) {
					reached = true;
				}
				if (hit->acceptedMouseButtons() != Qt::NoButton) {
					break;
				}
			}
			if (reached) {
				break;
			}
		}
		EXPECT_TRUE(reached) << "a control at " << area.x() << "," << area.y() << " takes no touch";
	}
}

TEST_F(TableLayoutTest, EdgeFadesShowExactlyWhileTheFanScrolls) {
	WindowedTable t(QSize(720, 1100), 5);
	EXPECT_FALSE(t.layout().fades_shown());

	t.table().stage_position(TableFixture::build({cards(28), {"8C", "8D"}, {"QC", "QD", "3C"}, {"JS"}}, "9H"),
	                         person_and_bots(4));
	advance(*t.rig, 2 * TableScreen::FRAME_MS);
	EXPECT_TRUE(t.layout().fades_shown());
	// The fades stand at both sides of the hand zone, as tall as it, and are drawn.
	const QRectF zone = laid_out(t.views().hand());
	const QImage picture = t.picture();
	int fades = 0;
	for (QGraphicsItem* child : t.views().hand()->childItems()) {
		const auto* fade = dynamic_cast<const KitItem*>(child);
		if (fade == nullptr || !fade->isVisible() || fade->size().width() != TableLayout::FADE_SIZE) {
			continue;
		}
		++fades;
		const QRectF area = laid_out(fade);
		EXPECT_NEAR(area.height(), zone.height(), 0.5);
		EXPECT_TRUE(std::abs(area.left() - zone.left()) < 0.5 || std::abs(area.right() - zone.right()) < 0.5);
		EXPECT_EQ(fade->acceptedMouseButtons(), Qt::NoButton);
	}
	EXPECT_EQ(fades, 2);
	// At the edge the fade darkens the cards under it towards the table's blue.
	const QPoint edge = t.on_window(zone).topLeft() + QPoint(2, t.on_window(zone).height() * 3 / 4);
	const QColor shade = picture.pixelColor(edge);
	EXPECT_LT(shade.lightness(), 60);

	// A window wide enough for the whole fan hides them.
	t.resize(QSize(2400, 1100));
	advance(*t.rig, TableLayout::SETTLE_MS + TableScreen::FRAME_MS);
	EXPECT_FALSE(t.layout().fades_shown());

	// And a short hand in the old window again shows none.
	t.resize(QSize(720, 1100));
	t.table().stage_position(TableFixture::build({cards(4), {"8C", "8D"}, {"QC", "QD", "3C"}, {"JS"}}, "9H"),
	                         person_and_bots(4));
	advance(*t.rig, TableLayout::SETTLE_MS + TableScreen::FRAME_MS);
	EXPECT_FALSE(t.layout().fades_shown());
}

TEST_F(TableLayoutTest, F12SavesTheScreenshotInTheUserFolderAndAFailureSaysSo) {
	WindowedTable t(QSize(720, 1100));
	const std::filesystem::path shot = t.rig->user_folder.path() / "kadi_shot.png";
	QKeyEvent press(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);

	testing::internal::CaptureStdout();
	QApplication::sendEvent(t.window.get(), &press);
	const std::string said = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(std::filesystem::exists(shot));
	EXPECT_EQ(said, "screenshot: " + shot.string() + "\n");
	const QImage saved(QString::fromStdString(shot.string()));
	EXPECT_EQ(saved.size(), QSize(720, 1100));
	EXPECT_TRUE(drawn(saved, saved.rect()));

	// A folder where the file should go: the write fails and the error stream says so.
	std::filesystem::remove(shot);
	std::filesystem::create_directory(shot);
	testing::internal::CaptureStderr();
	QApplication::sendEvent(t.window.get(), &press);
	const std::string complained = testing::internal::GetCapturedStderr();
	EXPECT_NE(complained.find("could not write " + shot.string()), std::string::npos) << complained;

	// Other keys save nothing.
	std::filesystem::remove(shot);
	QKeyEvent other(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
	QApplication::sendEvent(t.window.get(), &other);
	EXPECT_FALSE(std::filesystem::exists(shot));
}

// A card drawn from its kept pictures in a window that enlarges the table looks as the card drawn
// afresh: the kept face is laid at the card's size, not one pixel per unit.
TEST_F(TableLayoutTest, ACardKeptAtTheWindowsScaleLooksAsDrawnAfresh) {
	for (const double scale : {1.0, 1.5, 0.8}) {
		SCOPED_TRACE(scale);
		const auto draw = [scale](bool kept) {
			QGraphicsScene scene(0, 0, 300, 400);
			auto* card = new CardView(QStringLiteral("QH"), QSizeF(152, 219));
			scene.addItem(card);
			card->setPos(40, 60);
			if (kept) {
				keep_card_picture(card, scale);
			}
			QGraphicsView view(&scene);
			view.setFrameShape(QFrame::NoFrame);
			view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
			view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
			view.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
			view.resize(static_cast<int>(300 * scale), static_cast<int>(400 * scale));
			view.setTransform(QTransform::fromScale(scale, scale));
			view.show();
			view.centerOn(150, 200);
			return view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
		};
		const QImage afresh = draw(false);
		const QImage kept = draw(true);
		ASSERT_EQ(afresh.size(), kept.size());
		// Filtering may move a channel by a little; a face laid at another size moves whole edges.
		int off = 0;
		for (int y = 0; y < afresh.height(); ++y) {
			for (int x = 0; x < afresh.width(); ++x) {
				const QRgb a = afresh.pixel(x, y);
				const QRgb b = kept.pixel(x, y);
				const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
				                        std::abs(qBlue(a) - qBlue(b))});
				off += d > 48 ? 1 : 0;
			}
		}
		EXPECT_LT(off, afresh.width() * afresh.height() / 200) << off << " pixels differ";
	}
}

// The window looks for its table with qgraphicsitem_cast, which trusts the type number alone: an
// effect sharing the table's number was taken for the table.
TEST(ItemTypes, EveryKindOfItemHasANumberOfItsOwn) {
	const std::vector<int> kinds = {
		item_types::KIT_ITEM, item_types::COLOR_RECT, item_types::PANEL, item_types::LABEL, item_types::IMAGE_ITEM,
		item_types::PUSH_BUTTON, item_types::PILL, item_types::SCROLL_AREA, item_types::CONFIRM_SHEET,
		item_types::WALLPAPER, item_types::CURTAIN, item_types::CARD_VIEW, item_types::OPPONENT_VIEW,
		item_types::DIRECTION_DIAL, item_types::DRAIN_FRAME, item_types::PICK_HINT, item_types::DROP_ZONE,
		item_types::HAND_BROWSER, item_types::HISTORY_PANEL, item_types::ROUND_RESULTS,
		fx_item_types::PARTICLE_BURST, fx_item_types::FLIP_CARD, fx_item_types::DRAW_COUNTER,
		fx_item_types::LANDING_RIPPLE, fx_item_types::PENALTY_STAMP, fx_item_types::PENALTY_RECEIPT,
		fx_item_types::STICKER, fx_item_types::PENALTY_PING,
		view_types::TABLE_VIEWS, view_types::OPPONENTS_ROW, view_types::STATUS_LINE, view_types::SCORE_CHIP,
		view_types::PILE_ROW, view_types::HAND_FAN,
		TableScreen::Type, TextField::Type,
	};
	const std::set<int> distinct(kinds.begin(), kinds.end());
	EXPECT_EQ(distinct.size(), kinds.size());
}

}  // namespace
}  // namespace kadi
