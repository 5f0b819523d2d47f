// Kept pictures taller than a band are laid down band by band; these check that the bands join
// into the picture one draw would give: no line lost or doubled at a band's edge, whatever the
// painter's place, scale, turn or clip.
#include <cmath>

#include <QPainterPath>

#include "game/ui/device_pixels.h"
#include "game/ui/style_box.h"
#include "ui_fixture.h"

namespace kadi_test {
namespace {

using kadi::StyleBox;

constexpr QSize CANVAS(400, 400);

QImage blank() {
	QImage image(CANVAS, QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::transparent);
	return image;
}

int channel_gap(QRgb p, QRgb q) {
	return std::max({std::abs(qAlpha(p) - qAlpha(q)), std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
	                 std::abs(qBlue(p) - qBlue(q))});
}

// Pixels more than `levels` apart in some channel.
int pixels_apart(const QImage& a, const QImage& b, int levels) {
	int count = 0;
	for (int y = 0; y < a.height(); ++y) {
		for (int x = 0; x < a.width(); ++x) {
			count += channel_gap(a.pixel(x, y), b.pixel(x, y)) > levels;
		}
	}
	return count;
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

class BandedPicturesTest : public UiTest {};

// A box several bands tall (at every scale below), drawn from its picture and painted as a plain
// smoothed rounded rectangle for reference.
TEST_F(BandedPicturesTest, ATallBoxJoinsItsBandsAtAnyPlaceScaleOrTurn) {
	StyleBox plain;
	plain.fill = QColor(30, 120, 200);
	plain.set_radius(8);
	const QRectF rect(0, 0, 60, 230);
	struct Case {
		const char* name;
		QTransform transform;
	};
	const Case cases[] = {
		{"whole pixels", QTransform::fromTranslate(40, 30)},
		{"a fraction of a pixel", QTransform::fromTranslate(40.37, 30.81)},
		{"scaled", QTransform::fromTranslate(30.5, 20.25).scale(1.4, 1.4)},
		{"turned a little", QTransform::fromTranslate(150, 40).rotate(3)},
		{"turned", QTransform::fromTranslate(220, 40).rotate(27)},
		{"turned back and scaled", QTransform::fromTranslate(60, 90).rotate(-11).scale(1.2, 1.2)},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		QImage kept = blank();
		{
			QPainter painter(&kept);
			painter.setTransform(c.transform);
			kadi::paint_style_box(painter, rect, plain);
		}
		QImage fresh = blank();
		{
			QPainter painter(&fresh);
			painter.setRenderHint(QPainter::Antialiasing, true);
			painter.setTransform(c.transform);
			QPainterPath path;
			path.addRoundedRect(rect, 8, 8);
			painter.fillPath(path, plain.fill);
		}
		EXPECT_NEAR(alpha_sum(kept), alpha_sum(fresh), alpha_sum(fresh) * 0.02);
		// Down the middle of the box every pixel is the fill: a band drawn short or not at all
		// leaves a line of it see-through.
		const qreal middle = rect.center().x();
		for (qreal y = rect.top() + 10; y <= rect.bottom() - 10; y += 0.5) {
			const QPoint at = c.transform.map(QPointF(middle, y)).toPoint();
			ASSERT_EQ(kept.pixel(at), plain.fill.rgba()) << "at box line " << y;
		}
		// Only the soft rim may differ, and only a little of it by much.
		EXPECT_LE(pixels_apart(kept, fresh, 96), c.transform.isRotating() ? 60 : 0);
	}
}

TEST_F(BandedPicturesTest, ATurnedBoxStaysInsideTheClipItIsDrawnUnder) {
	StyleBox plain;
	plain.fill = QColor(200, 60, 30);
	plain.set_radius(6);
	const QTransform turned = QTransform::fromTranslate(150, 40).rotate(12);
	const QRect clip(0, 0, 170, 400);
	QImage image = blank();
	{
		QPainter painter(&image);
		painter.setClipRect(clip);
		painter.setTransform(turned);
		kadi::paint_style_box(painter, QRectF(0, 0, 80, 260), plain);
	}
	int inside = 0;
	for (int y = 0; y < image.height(); ++y) {
		for (int x = 0; x < image.width(); ++x) {
			if (clip.contains(x, y)) {
				inside += qAlpha(image.pixel(x, y)) > 0;
			} else {
				ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << "outside the clip at " << x << "," << y;
			}
		}
	}
	EXPECT_GT(inside, 2000) << "the part inside the clip is drawn";
}

TEST_F(BandedPicturesTest, APictureLaidAtADevicePixelIsThePictureItself) {
	// Every line differs from the next, so a line lost, doubled or shifted at a band's edge shows.
	QImage picture(37, 203, QImage::Format_ARGB32_Premultiplied);
	for (int y = 0; y < picture.height(); ++y) {
		for (int x = 0; x < picture.width(); ++x) {
			picture.setPixel(x, y, qRgba(y % 256, (x * 7) % 256, (y * 3 + x) % 256, 255));
		}
	}
	const struct {
		const char* name;
		QTransform transform;
	} cases[] = {
		{"no transform", QTransform()},
		{"moved by a fraction", QTransform::fromTranslate(3.4, 8.7)},
		{"scaled", QTransform::fromScale(1.5, 1.5)},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		QImage laid = blank();
		{
			QPainter painter(&laid);
			painter.setTransform(c.transform);
			kadi::draw_at_device_pixel(painter, QPoint(11, 17), picture);
		}
		QImage expected = blank();
		{
			QPainter painter(&expected);
			painter.drawImage(QPoint(11, 17), picture);
		}
		EXPECT_EQ(laid, expected);
	}
}

}  // namespace
}  // namespace kadi_test
