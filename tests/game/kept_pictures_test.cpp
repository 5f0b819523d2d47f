// Boxes, icons and tinted items are drawn from kept pictures; these check that what lands on the
// screen is what painting afresh would give, wherever the item stands, however it is turned, and
// that a change of the item is never hidden behind an old picture.
#include <cmath>
#include <vector>

#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QPainterPath>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include "game/ui/device_pixels.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/style_box.h"
#include "game/views/card_cache.h"
#include "game/views/tint_effect.h"
#include "game/widgets/card_view.h"
#include "ui_fixture.h"

namespace kadi_test {
namespace {

using kadi::StyleBox;

QImage blank(QSize size = QSize(200, 200)) {
	QImage image(size, QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	return image;
}

double alpha_sum(const QImage& image) {
	double sum = 0;
	for (int y = 0; y < image.height(); ++y) {
		for (int x = 0; x < image.width(); ++x) {
			sum += qAlpha(image.pixel(x, y));
		}
	}
	return sum;
}

int largest_difference(const QImage& a, const QImage& b) {
	int worst = 0;
	for (int y = 0; y < a.height(); ++y) {
		for (int x = 0; x < a.width(); ++x) {
			const QRgb p = a.pixel(x, y);
			const QRgb q = b.pixel(x, y);
			worst = std::max({worst, std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)),
			                  std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
		}
	}
	return worst;
}

// How many pixels differ by more than `levels` in some channel.
int pixels_apart(const QImage& a, const QImage& b, int levels) {
	int count = 0;
	for (int y = 0; y < a.height(); ++y) {
		for (int x = 0; x < a.width(); ++x) {
			const QRgb p = a.pixel(x, y);
			const QRgb q = b.pixel(x, y);
			count += std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
			                   std::abs(qBlue(p) - qBlue(q))}) > levels;
		}
	}
	return count;
}

StyleBox card_like() {
	StyleBox box;
	box.fill = QColor(250, 248, 240);
	box.set_radius(6);
	box.border_color = QColor(200, 40, 40);
	box.set_border(2);
	box.shadow_color = QColor(0, 0, 0, 120);
	box.shadow_size = 4;
	box.shadow_offset = QPointF(0, 2);
	return box;
}

// The same box painted straight onto the image, as a reference: fill and border only.
QImage reference_fill(const QRectF& rect, qreal radius, const QColor& color, const QTransform& transform = {}) {
	QImage image = blank();
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing, true);
	painter.setTransform(transform);
	QPainterPath path;
	path.addRoundedRect(rect, radius, radius);
	painter.fillPath(path, color);
	return image;
}

class KeptPicturesTest : public UiTest {};

// A tinted square at (10, 10), 20 wide: red on the left half, white on the right, so the
// sharpness of its picture shows at the edge between the halves (scene x 20).
kadi::ColorRect* two_tone_item() {
	auto* holder = new kadi::ColorRect(QColor(200, 0, 0));
	holder->set_size(QSizeF(20, 20));
	holder->setPos(10, 10);
	auto* half = new kadi::ColorRect(QColor(255, 255, 255), holder);
	half->set_size(QSizeF(10, 20));
	half->setPos(10, 0);
	kadi::TintEffect::of(holder);
	return holder;
}

TEST_F(KeptPicturesTest, ABoxFromItsPictureMatchesPaintingItAfreshAtAnyPlaceOrTurn) {
	StyleBox plain;
	plain.fill = QColor(30, 120, 200);
	plain.set_radius(8);
	const QRectF rect(0, 0, 70, 45);
	struct Case {
		const char* name;
		QTransform transform;
	};
	const Case cases[] = {
		{"whole pixels", QTransform::fromTranslate(20, 30)},
		{"a fraction of a pixel", QTransform::fromTranslate(20.37, 30.81)},
		{"scaled", QTransform::fromTranslate(10.5, 12.25).scale(1.7, 1.7)},
		{"turned", QTransform::fromTranslate(90, 40).rotate(17)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		QImage kept = blank();
		{
			QPainter painter(&kept);
			painter.setTransform(c.transform);
			kadi::paint_style_box(painter, rect, plain);
		}
		const QImage fresh = reference_fill(rect, 8, plain.fill, c.transform);
		// Only the soft edge may move, by at most a quarter of a pixel (more where resampled).
		EXPECT_NEAR(alpha_sum(kept), alpha_sum(fresh), alpha_sum(fresh) * 0.02);
		const QPointF centre = c.transform.map(rect.center());
		EXPECT_EQ(kept.pixel(centre.toPoint()), fresh.pixel(centre.toPoint()));
		EXPECT_LE(largest_difference(kept, fresh), c.transform.isRotating() ? 140 : 80);
	}
}

TEST_F(KeptPicturesTest, EqualBoxesInDifferentPlacesLookTheSameAndOtherBoxesDoNot) {
	const StyleBox box = card_like();
	QImage image = blank(QSize(300, 200));
	{
		QPainter painter(&image);
		kadi::paint_style_box(painter, QRectF(10, 10, 60, 90), box);
		kadi::paint_style_box(painter, QRectF(110, 10, 60, 90), box);
		StyleBox other = box;
		other.border_color = QColor(20, 20, 200);
		kadi::paint_style_box(painter, QRectF(210, 10, 60, 90), other);
	}
	const QImage first = image.copy(0, 0, 100, 120);
	EXPECT_EQ(first, image.copy(100, 0, 100, 120));
	EXPECT_NE(first, image.copy(200, 0, 100, 120)) << "a box that differs only in its border has its own picture";
	// The shadow falls below the box, softly: darker near it, clear further out.
	EXPECT_GT(qAlpha(image.pixel(40, 101)), qAlpha(image.pixel(40, 105)));
	EXPECT_EQ(qAlpha(image.pixel(40, 110)), 0);
}

TEST_F(KeptPicturesTest, ABorderOfUnevenSidesStaysInsideTheRoundedCorners) {
	// A highlight along two sides only: its inner outline's far corner is rounded less than the
	// outer one and would reach past it.
	StyleBox edge;
	edge.border_color = QColor(255, 255, 255);
	edge.border = QMarginsF(2, 2, 0, 0);
	edge.set_radius(8);
	QImage image = blank();
	{
		QPainter painter(&image);
		kadi::paint_style_box(painter, QRectF(10, 10, 60, 90), edge);
	}
	EXPECT_EQ(qAlpha(image.pixel(68, 98)), 0) << "nothing lands outside the bottom right corner";
	EXPECT_EQ(qAlpha(image.pixel(10, 50)), 255) << "the left side is drawn";
	EXPECT_EQ(qAlpha(image.pixel(40, 50)), 0) << "the inside is left clear";
}

TEST_F(KeptPicturesTest, ABoxTooLargeToKeepIsStillPaintedWhole) {
	StyleBox sheet;
	sheet.fill = QColor(10, 10, 10);
	QImage image = blank(QSize(700, 700));
	{
		QPainter painter(&image);
		kadi::paint_style_box(painter, QRectF(0, 0, 600, 650), sheet);
	}
	EXPECT_EQ(qAlpha(image.pixel(599, 649)), 255);
	EXPECT_EQ(qAlpha(image.pixel(601, 300)), 0);
}

TEST_F(KeptPicturesTest, AnIconIsScaledToItsDeviceSizeAndFollowsANewPicture) {
	QImage red(64, 64, QImage::Format_ARGB32_Premultiplied);
	red.fill(QColor(220, 0, 0));
	auto* icon = new kadi::ImageItem(red);
	icon->set_size(QSizeF(30.5, 30.5));
	icon->setPos(40.4, 50.6);
	scene->addItem(icon);
	QImage image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(55, 65), qRgb(220, 0, 0));
	EXPECT_NEAR(alpha_sum(image) / 255.0, 30.5 * 30.5, 30.5 * 4);

	QImage blue(64, 64, QImage::Format_ARGB32_Premultiplied);
	blue.fill(QColor(0, 0, 220));
	icon->set_image(blue);
	image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(55, 65), qRgb(0, 0, 220));
}

TEST_F(KeptPicturesTest, ATintedItemShowsItsChangesItsMovesAndItsOpacity) {
	auto* holder = new kadi::ColorRect(QColor(0, 160, 0));
	holder->set_size(QSizeF(60, 80));
	auto* child = new kadi::ColorRect(QColor(250, 250, 250), holder);
	child->set_size(QSizeF(20, 20));
	child->setPos(20, 30);
	kadi::TintEffect::of(holder);
	holder->setPos(30, 30);
	scene->addItem(holder);

	QImage image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(35, 35), qRgb(0, 160, 0));
	EXPECT_EQ(image.pixel(60, 70), qRgb(250, 250, 250));

	child->set_color(QColor(0, 0, 250));
	image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(60, 70), qRgb(0, 0, 250)) << "a child's change shows at once";

	holder->setPos(100, 100);
	image = render(QSize(200, 200));
	EXPECT_EQ(qAlpha(image.pixel(35, 35)), 0) << "nothing is left where the item stood";
	EXPECT_EQ(image.pixel(105, 105), qRgb(0, 160, 0));

	holder->setRotation(10);
	image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(holder->mapToScene(QPointF(5, 5)).toPoint()), qRgb(0, 160, 0));
	EXPECT_EQ(image.pixel(holder->mapToScene(QPointF(30, 40)).toPoint()), qRgb(0, 0, 250));

	holder->setOpacity(0.5);
	image = render(QSize(200, 200));
	EXPECT_NEAR(qAlpha(image.pixel(holder->mapToScene(QPointF(5, 5)).toPoint())), 128, 2)
		<< "the item's opacity counts once";

	kadi::TintEffect::of(holder)->set_tint(QVector3D(0.5f, 0.5f, 0.5f));
	holder->setOpacity(1.0);
	image = render(QSize(200, 200));
	EXPECT_EQ(image.pixel(holder->mapToScene(QPointF(5, 5)).toPoint()), qRgb(0, 80, 0));
}

// A tint is drawn in steps: a change that stays within the step drawn last repaints nothing; one
// that crosses a step, at once or by small moves adding up, shows as a fresh tint would.
TEST_F(KeptPicturesTest, ATintRepaintsOnlyWhenItCrossesAStep) {
	const float step = 1.0f / kadi::TintEffect::STEPS;
	struct Case {
		const char* name;
		std::vector<QVector3D> moves;
		bool repaints;
	};
	const QVector3D start(1.2f, 1.1f, 1.0f);
	const Case cases[] = {
		{"within a step", {start + QVector3D(0.2f * step, 0, 0)}, false},
		{"within a step in every channel", {start + QVector3D(0.2f, -0.3f, 0.1f) * step}, false},
		{"across a step", {start + QVector3D(0, 1.1f * step, 0)}, true},
		{"small moves adding up", {start + QVector3D(0.3f * step, 0, 0), start + QVector3D(0.6f * step, 0, 0),
		                           start + QVector3D(0.9f * step, 0, 0)}, true},
		{"back to white", {kadi::TintEffect::WHITE}, true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		scene->clear();
		auto* item = new kadi::ColorRect(QColor(100, 100, 100));
		item->set_size(QSizeF(40, 40));
		item->setPos(20, 20);
		kadi::TintEffect::of(item)->set_tint(start);
		scene->addItem(item);
		render(QSize(100, 100));
		flush();
		QSignalSpy changed(scene.get(), &QGraphicsScene::changed);
		for (const QVector3D& tint : c.moves) {
			kadi::TintEffect::of(item)->set_tint(tint);
			flush();
		}
		bool repainted = false;
		for (const QList<QVariant>& signal : changed) {
			for (const QRectF& area : signal.at(0).value<QList<QRectF>>()) {
				repainted = repainted || area.intersects(item->sceneBoundingRect());
			}
		}
		EXPECT_EQ(repainted, c.repaints);
		// What is drawn is what the same item tinted afresh shows.
		const QColor shown = render(QSize(100, 100)).pixelColor(40, 40);
		QGraphicsScene other;
		auto* fresh = new kadi::ColorRect(QColor(100, 100, 100));
		fresh->set_size(QSizeF(40, 40));
		fresh->setPos(20, 20);
		kadi::TintEffect::of(fresh)->set_tint(c.moves.back());
		other.addItem(fresh);
		QImage expected(QSize(100, 100), QImage::Format_ARGB32);
		expected.fill(Qt::transparent);
		{
			QPainter painter(&expected);
			other.render(&painter, QRectF(0, 0, 100, 100), QRectF(0, 0, 100, 100));
		}
		EXPECT_EQ(shown, expected.pixelColor(40, 40));
	}
}

// A moving item is drawn straight from its picture; once it holds its place it is laid down first
// and blitted. Both roads must give the same pixels, turned, at a fraction of a pixel, tinted, at
// the scene's scale and enlarged.
TEST_F(KeptPicturesTest, AMovingItemLooksAsItDoesOnceItStandsStill) {
	for (const double zoom : {1.0, 1.5}) {
		SCOPED_TRACE(zoom);
		scene->clear();
		auto* card = new kadi::CardView(QStringLiteral("7H"));
		scene->addItem(card);
		kadi::keep_card_picture(card, zoom);
		kadi::TintEffect::of(card)->set_tint(QVector3D(1.2f, 1.1f, 0.8f));
		const QSize size(static_cast<int>(260 * zoom), static_cast<int>(280 * zoom));
		const auto draw = [&] {
			QImage image(size, QImage::Format_ARGB32);
			image.fill(Qt::transparent);
			QPainter painter(&image);
			painter.setRenderHint(QPainter::Antialiasing, true);
			scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(0, 0, 260, 280));
			return image;
		};
		for (const double angle : {0.0, 3.0, -7.5}) {
			SCOPED_TRACE(angle);
			card->setPos(60.37, 50.81);
			card->setRotation(angle);
			const QImage moving = draw();
			const QImage still = draw();
			// The same picture but at the rim of a turned card, which the straight draw filters a
			// little more smoothly: a few pixels there, a few levels apart.
			EXPECT_GT(alpha_sum(moving), 0.0);
			EXPECT_LE(largest_difference(moving, still), 48);
			EXPECT_LT(pixels_apart(moving, still, 8), 0.005 * size.width() * size.height());
			const QPoint centre = card->mapToScene(card->rect().center()).toPoint() * zoom;
			EXPECT_EQ(moving.pixel(centre), still.pixel(centre));
		}
	}
}

// A laid picture is drawn only across the columns that hold something: those columns must hold
// every pixel that is not clear, and be no wider than that, in every run of lines.
TEST_F(KeptPicturesTest, ALaidPictureKnowsWhereItHoldsSomething) {
	struct Case {
		const char* name;
		QSize size;
		std::vector<QPoint> dots;
		double turn;
	};
	const std::vector<Case> cases = {
		{"clear", QSize(40, 40), {}, 0.0},
		{"one pixel", QSize(37, 50), {QPoint(20, 33)}, 0.0},
		{"far corners", QSize(64, 40), {QPoint(0, 0), QPoint(63, 39), QPoint(30, 17)}, 0.0},
		{"turned card", QSize(150, 181), {}, 20.0},
		{"card turned back", QSize(150, 181), {}, -7.5},
		// One pixel a run, at and beside the places where a scan from either end takes a step.
		{"a pixel a run near the ends",
		 QSize(45, 12 * kadi::TintEffect::SPAN_LINES),
		 [] {
			 std::vector<QPoint> dots;
			 int run = 0;
			 for (const int x : {0, 1, 7, 8, 9, 16, 28, 29, 36, 37, 43, 44}) {
				 dots.emplace_back(x, run++ * kadi::TintEffect::SPAN_LINES + 5);
			 }
			 return dots;
		 }(),
		 0.0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		QImage image = blank(c.size);
		for (const QPoint dot : c.dots) {
			image.setPixel(dot, qRgba(0, 0, 0, 1));
		}
		if (c.turn != 0.0) {
			QPainter painter(&image);
			painter.setRenderHint(QPainter::Antialiasing, true);
			painter.translate(c.size.width() / 2.0, c.size.height() / 2.0);
			painter.rotate(c.turn);
			QPainterPath path;
			path.addRoundedRect(QRectF(-52, -75, 104, 150), 6, 6);
			painter.fillPath(path, QColor(0, 0, 0, 90));
		}
		const std::vector<kadi::TintEffect::Span> spans = kadi::TintEffect::spans_of(image);
		const int lines = kadi::TintEffect::SPAN_LINES;
		ASSERT_EQ(spans.size(), static_cast<std::size_t>((c.size.height() + lines - 1) / lines));
		for (std::size_t run = 0; run < spans.size(); ++run) {
			const kadi::TintEffect::Span span = spans[run];
			bool at_left = false;
			bool at_right = false;
			for (int y = static_cast<int>(run) * lines; y < std::min(c.size.height(), static_cast<int>(run + 1) * lines); ++y) {
				for (int x = 0; x < c.size.width(); ++x) {
					if (qAlpha(image.pixel(x, y)) != 0) {
						EXPECT_TRUE(x >= span.left && x < span.right) << x << "," << y;
					}
				}
				at_left = at_left || (span.left < span.right && qAlpha(image.pixel(span.left, y)) != 0);
				at_right = at_right || (span.left < span.right && qAlpha(image.pixel(span.right - 1, y)) != 0);
			}
			EXPECT_EQ(at_left, span.left < span.right) << "run " << run;
			EXPECT_EQ(at_right, span.left < span.right) << "run " << run;
		}
	}
	EXPECT_TRUE(kadi::TintEffect::spans_of(QImage(10, 10, QImage::Format_ARGB32)).empty());
}

// A still card, turned, is blitted from its laid picture with the clear sides left out: every
// pixel the card covers when drawn straight (on its first frame, moving) it still covers.
TEST_F(KeptPicturesTest, ATurnedCardStandingStillShowsAllItHolds) {
	// How many pixels the first picture covers that the second leaves clear.
	const auto lost = [](const QImage& drawn, const QImage& kept) {
		int count = 0;
		for (int y = 0; y < drawn.height(); ++y) {
			for (int x = 0; x < drawn.width(); ++x) {
				count += qAlpha(drawn.pixel(x, y)) != 0 && qAlpha(kept.pixel(x, y)) == 0;
			}
		}
		return count;
	};
	for (const double zoom : {1.0, 1.5}) {
		// Turns at which the two roads cover the same pixels (at some others, 20 or 45 degrees, they
		// differ by rounding at the rim on both sides, with or without the sides left out).
		for (const double angle : {-7.5, 0.0, 2.5, 11.0}) {
			SCOPED_TRACE(testing::Message() << "zoom " << zoom << " angle " << angle);
			scene->clear();
			auto* card = new kadi::CardView(QStringLiteral("QS"));
			scene->addItem(card);
			kadi::keep_card_picture(card, zoom);
			kadi::TintEffect::of(card)->set_tint(QVector3D(1.1f, 1.0f, 0.9f));
			card->setPos(70.4, 60.6);
			card->setRotation(angle);
			const QSize size(static_cast<int>(260 * zoom), static_cast<int>(280 * zoom));
			const auto draw = [&] {
				QImage image(size, QImage::Format_ARGB32_Premultiplied);
				image.fill(Qt::transparent);
				QPainter painter(&image);
				scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(0, 0, 260, 280));
				return image;
			};
			const QImage moving = draw();
			const QImage still = draw();
			EXPECT_GT(alpha_sum(moving), 0.0);
			EXPECT_EQ(lost(moving, still), 0);
			EXPECT_EQ(lost(still, moving), 0);
			EXPECT_EQ(still, draw());
		}
	}
}

// A swaying card comes back to the same turns, and is drawn from poses laid down once, each at its
// turn rounded to a step that moves no corner by more than a fraction of a pixel. Every frame must
// still show the card where it truly stands (as a card drawn there for the first time shows it),
// there and back again, and a change of the card in mid-sway must show at once.
TEST_F(KeptPicturesTest, ASwayingCardIsDrawnWhereItStandsAndShowsItsChanges) {
	for (const double zoom : {1.0, 1.5}) {
		SCOPED_TRACE(zoom);
		scene->clear();
		const QSize size(static_cast<int>(260 * zoom), static_cast<int>(280 * zoom));
		const auto draw = [&](QGraphicsScene& from) {
			QImage image(size, QImage::Format_ARGB32);
			image.fill(Qt::transparent);
			QPainter painter(&image);
			painter.setRenderHint(QPainter::Antialiasing, true);
			from.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)), QRectF(0, 0, 260, 280));
			return image;
		};
		const auto placed = [&](kadi::CardView* card, double angle) {
			kadi::keep_card_picture(card, zoom);
			card->setPos(60.37, 50.81);
			card->set_angle(angle);
		};
		auto* card = new kadi::CardView(QStringLiteral("7H"));
		scene->addItem(card);
		placed(card, 0.0);
		// A card drawn at this turn for the first time: straight from its picture, unrounded.
		const auto truly = [&](double angle, const QColor& rim) {
			QGraphicsScene other;
			auto* fresh = new kadi::CardView(QStringLiteral("7H"));
			other.addItem(fresh);
			if (rim.isValid()) {
				fresh->set_rim(rim);
			}
			placed(fresh, angle);
			return draw(other);
		};
		QColor rim;
		for (int frame = 0; frame < 48; ++frame) {
			SCOPED_TRACE(frame);
			// Two and a half swings about 0.05 rad, 0.04 either way.
			const double angle = 0.05 + 0.04 * std::sin(frame * 0.33);
			if (frame == 40) {
				rim = QColor(0, 200, 0);
				card->set_rim(rim);
			}
			card->set_angle(angle);
			const QImage shown = draw(*scene);
			const QImage expected = truly(angle, rim);
			const QPoint centre = card->mapToScene(card->rect().center()).toPoint() * zoom;
			EXPECT_EQ(shown.pixel(centre), expected.pixel(centre));
			// Rounded by at most a fifth of a pixel at the corners: edges a little off, nowhere a
			// pixel's width.
			EXPECT_LE(largest_difference(shown, expected), 96);
			EXPECT_LT(pixels_apart(shown, expected, 32), 0.004 * size.width() * size.height());
		}
		// The new rim shows on the card's edge after the change.
		const QImage last = draw(*scene);
		const QPointF edge = card->mapToScene(QPointF(card->rect().center().x(), 1.5)) * zoom;
		EXPECT_GT(qGreen(last.pixel(edge.toPoint())), 150);
	}
}

// A layer that counts how often it is painted.
class CountedLayer : public QGraphicsRectItem {
public:
	CountedLayer(int* paints, QGraphicsItem* parent) : QGraphicsRectItem(10, 10, 20, 20, parent), _paints(paints) {
		setBrush(QColor(0, 0, 200));
	}
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override {
		++*_paints;
		QGraphicsRectItem::paint(painter, option, widget);
	}

private:
	int* _paints;
};

// A swaying, pulsing or tinted card is laid from its kept picture, not painted again each frame;
// a change of the card still shows. At the scene's own scale and enlarged by the window.
TEST_F(KeptPicturesTest, ACardTurnedScaledOrTintedKeepsItsPictureAndShowsItsChanges) {
	for (const double zoom : {1.0, 1.5}) {
		SCOPED_TRACE(zoom);
		scene->clear();
		auto* card = new kadi::CardView("7H");
		kadi::keep_card_picture(card, zoom);
		card->setPos(40, 40);
		scene->addItem(card);
		int paints = 0;
		auto* layer = new CountedLayer(&paints, card->picture());
		QGraphicsView view(scene.get());
		view.setFrameShape(QFrame::NoFrame);
		view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
		view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
		view.setSceneRect(0, 0, 200, 200);
		view.setTransform(QTransform::fromScale(zoom, zoom));
		view.resize(static_cast<int>(200 * zoom), static_cast<int>(200 * zoom));
		view.show();
		const auto frame = [&] { return view.viewport()->grab().toImage(); };
		frame();
		const int first = paints;
		ASSERT_GE(first, 1);
		card->set_angle(0.05);
		card->set_scale_xy(QPointF(1.08, 1.08));
		QImage turned = frame();
		kadi::TintEffect::of(card)->set_tint(QVector3D(1.2f, 1.1f, 1.0f));
		frame();
		card->set_angle(-0.05);
		frame();
		EXPECT_EQ(paints, first) << "turning, scaling and tinting reuse the card's picture";
		const QPointF middle = card->mapToScene(QPointF(20, 20)) * zoom;
		EXPECT_EQ(qBlue(turned.pixel(middle.toPoint())), 200) << "the layer is drawn where the turned card puts it";

		layer->setBrush(QColor(0, 200, 0));
		kadi::TintEffect::of(card)->set_tint(kadi::TintEffect::WHITE);
		const QImage changed = frame();
		EXPECT_GT(paints, first) << "a change of the card is drawn afresh";
		const QRgb now = changed.pixel((card->mapToScene(QPointF(20, 20)) * zoom).toPoint());
		EXPECT_EQ(qGreen(now), 200);
		EXPECT_EQ(qBlue(now), 0);
	}
}

TEST_F(KeptPicturesTest, AnEnlargedWindowGetsSharpPicturesInWindowPixels) {
	scene->addItem(two_tone_item());
	// Three times the scene's size: the picture is taken at that scale, so the edge between the
	// halves falls between two device pixels rather than smeared over three.
	QImage image(QSize(120, 120), QImage::Format_ARGB32);
	image.fill(Qt::transparent);
	{
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene->render(&painter, QRectF(0, 0, 120, 120), QRectF(0, 0, 40, 40));
	}
	EXPECT_EQ(image.pixel(59, 45), qRgb(200, 0, 0));
	EXPECT_EQ(image.pixel(60, 45), qRgb(255, 255, 255));
	EXPECT_EQ(image.pixel(30, 45), qRgb(200, 0, 0));
	EXPECT_EQ(qAlpha(image.pixel(29, 45)), 0);
}

TEST_F(KeptPicturesTest, OnADenseScreenPicturesAreTakenAtItsPixelRatio) {
	scene->addItem(two_tone_item());
	// Two device pixels to a scene unit: the edge between the halves falls between two pixels.
	QImage image(QSize(80, 80), QImage::Format_ARGB32);
	image.setDevicePixelRatio(2.0);
	image.fill(Qt::transparent);
	{
		QPainter painter(&image);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene->render(&painter, QRectF(0, 0, 40, 40), QRectF(0, 0, 40, 40));
	}
	EXPECT_EQ(image.pixel(39, 30), qRgb(200, 0, 0));
	EXPECT_EQ(image.pixel(40, 30), qRgb(255, 255, 255));
	EXPECT_EQ(image.pixel(20, 30), qRgb(200, 0, 0));
	EXPECT_EQ(qAlpha(image.pixel(19, 30)), 0);
}

TEST_F(KeptPicturesTest, InAWindowPicturesLandWhereTheSceneDrawsThem) {
	// A view set inside a window paints through an offset of its own; kept pictures laid down one
	// device pixel to one must take it into account.
	auto* panel = new kadi::Panel(card_like());
	panel->set_size(QSizeF(50, 70));
	panel->setPos(20.3, 15.6);
	scene->addItem(panel);
	auto* tinted = new kadi::ColorRect(QColor(0, 150, 0));
	tinted->set_size(QSizeF(30, 30));
	tinted->setPos(100, 40);
	tinted->setRotation(12);
	kadi::TintEffect::of(tinted);
	scene->addItem(tinted);

	QWidget window;
	auto* layout = new QVBoxLayout(&window);
	layout->setContentsMargins(13, 7, 0, 0);
	auto* view = new QGraphicsView(scene.get());
	view->setFrameShape(QFrame::NoFrame);
	view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
	view->setRenderHint(QPainter::Antialiasing, true);
	view->setSceneRect(0, 0, 200, 150);
	view->setBackgroundBrush(Qt::transparent);
	layout->addWidget(view);
	view->setFixedSize(200, 150);
	window.resize(213, 157);
	window.show();
	flush();
	const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_ARGB32).copy(13, 7, 200, 150);

	QImage drawn(QSize(200, 150), QImage::Format_ARGB32);
	drawn.fill(view->palette().color(QPalette::Base));
	{
		QPainter painter(&drawn);
		painter.setRenderHint(QPainter::Antialiasing, true);
		scene->render(&painter, QRectF(0, 0, 200, 150), QRectF(0, 0, 200, 150));
	}
	ASSERT_EQ(shown.size(), drawn.size());
	EXPECT_LE(largest_difference(shown, drawn), 8);
}

TEST_F(KeptPicturesTest, ALabelsMeasureFollowsItsFontAndText) {
	kadi::Label small_label(QStringLiteral("Kadi"), 12);
	kadi::Label large_label(QStringLiteral("Kadi"), 12);
	large_label.set_font_size(24);
	kadi::Label longer(QStringLiteral("Kadi Kadi"), 12);
	EXPECT_EQ(small_label.content_size(), small_label.content_size());
	EXPECT_GT(large_label.content_size().width(), small_label.content_size().width());
	EXPECT_GT(longer.content_size().width(), small_label.content_size().width());
}

}  // namespace
}  // namespace kadi_test
