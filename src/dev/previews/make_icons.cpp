// kadi-make-icons: the application icon at two sizes and the three layers of the launcher icon,
// rendered from the game's vector sources into <game folder>/assets/brand. Each output is tried
// even when an earlier one failed; the exit code is 1 when any failed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>

#include "dev/previews/preview_harness.h"
#include "locale/text_format.h"
#include "platform/paths.h"

namespace kadi::preview {
namespace {

constexpr const char* NAME = "make_icons";
constexpr const char* USAGE = "usage: %s\n"
                              "Renders the icons of the game folder's icon.svg and assets/brand sources into assets/brand.";
constexpr std::string_view OUT_FOLDER = "assets/brand";
const QColor FIELD(0xFF, 0xD4, 0x00);
constexpr int APP_SMALL = 192;
constexpr int APP_LARGE = 256;
constexpr int LAYER = 432;
constexpr std::string_view ICON_SOURCE = "icon.svg";
constexpr std::string_view FOREGROUND_SOURCE = "icon_foreground.svg";
constexpr std::string_view MONOCHROME_SOURCE = "icon_monochrome.svg";

constexpr std::string_view CANNOT_READ = "make_icons: cannot read %s";
constexpr std::string_view NOT_SVG = "make_icons: %s is not a valid SVG";
constexpr std::string_view COULD_NOT = "make_icons: could not write %s (%s)";
constexpr std::string_view WROTE = "wrote %s (%dx%d)";

std::filesystem::path out_folder() { return data_dir() / std::filesystem::path(std::string(OUT_FOLDER)); }

std::string read_text(const std::filesystem::path& path) {
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// The vector file rendered at side: a square source fills the square; another shape keeps its
// aspect inside a square transparent canvas of that side, centred. A null image after a report.
QImage raster(Harness& harness, const std::filesystem::path& path, int side) {
	const std::string text = read_text(path);
	if (text.empty()) {
		harness.err(format_text(CANNOT_READ, {path.string()}));
		return {};
	}
	QSvgRenderer renderer(QByteArray::fromStdString(text));
	const QSizeF natural = renderer.defaultSize();
	if (!renderer.isValid() || natural.width() <= 0.0 || natural.height() <= 0.0) {
		harness.err(format_text(NOT_SVG, {path.string()}));
		return {};
	}
	const double scale = side / std::max(natural.width(), natural.height());
	const QSizeF drawn(natural.width() * scale, natural.height() * scale);
	QImage picture(side, side, QImage::Format_RGBA8888);
	picture.fill(Qt::transparent);
	QPainter painter(&picture);
	painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
	renderer.render(&painter, QRectF(QPointF((side - drawn.width()) / 2.0, (side - drawn.height()) / 2.0), drawn));
	return picture;
}

// Written whole or not at all: a failed output leaves the file that was there.
bool save(Harness& harness, const QImage& picture, std::string_view file_name) {
	const std::filesystem::path path = std::filesystem::absolute(out_folder() / std::string(file_name));
	QSaveFile file(QString::fromStdString(path.string()));
	std::string why;
	if (!file.open(QIODevice::WriteOnly)) {
		why = file.errorString().toStdString();
	} else {
		QImageWriter writer(&file, "PNG");
		if (!writer.write(picture)) {
			why = writer.errorString().toStdString();
			file.cancelWriting();
		} else if (!file.commit()) {
			why = file.errorString().toStdString();
		}
	}
	if (!why.empty()) {
		harness.err(format_text(COULD_NOT, {path.string(), why}));
		return false;
	}
	harness.out(format_text(WROTE, {std::string(file_name), picture.width(), picture.height()}));
	return true;
}

bool make(Harness& harness, const std::filesystem::path& source, int side, std::string_view file_name) {
	const QImage picture = raster(harness, source, side);
	return !picture.isNull() && save(harness, picture, file_name);
}

QCoro::Task<int> make_icons(Harness& harness) {
	const std::filesystem::path icon = data_dir() / std::string(ICON_SOURCE);
	const std::filesystem::path out = out_folder();
	bool ok = true;
	ok = make(harness, icon, APP_SMALL, "icon_192.png") && ok;
	ok = make(harness, icon, APP_LARGE, "icon_256.png") && ok;
	ok = make(harness, out / std::string(FOREGROUND_SOURCE), LAYER, "icon_fg_432.png") && ok;
	ok = make(harness, out / std::string(MONOCHROME_SOURCE), LAYER, "icon_mono_432.png") && ok;
	QImage field(LAYER, LAYER, QImage::Format_RGBA8888);
	field.fill(FIELD);
	ok = save(harness, field, "icon_bg_432.png") && ok;
	co_return ok ? 0 : FAILED_EXIT;
}

}  // namespace
}  // namespace kadi::preview

KADI_PREVIEW_MAIN(argc, argv) { return kadi::preview::run_tool(argc, argv, kadi::preview::NAME, kadi::preview::USAGE, kadi::preview::make_icons); }
