/*
 * Chooses, darkens and draws the background picture. The choice made in dress ends up in _picture,
 * with the name in _mood when a mood supplied it; _apply derives _shown from _picture and the
 * factor, and paint draws _shown. Code that changes _picture must therefore call _apply
 * afterwards, or the old image stays on screen. A filled _mood also tells on_resized that the
 * picture can be rendered again.
 */
#include "game/ui/wallpaper.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>

#include <QPainter>
#include <QSvgRenderer>
#include <QTime>

#include "platform/paths.h"

namespace kadi {

namespace {

const Wallpaper::Mood* find_mood(std::string_view name) {
	for (const auto& mood : Wallpaper::MOODS) {
		if (mood.name == name) {
			return &mood;
		}
	}
	return nullptr;
}

std::string trimmed(const std::string& text) {
	const auto first = text.find_first_not_of(" \t\r\n");
	if (first == std::string::npos) {
		return {};
	}
	const auto last = text.find_last_not_of(" \t\r\n");
	return text.substr(first, last - first + 1);
}

// The argument after the last occurrence of a switch; false when absent or last.
bool value_of(const Arguments& args, std::string_view name, std::string& out) {
	bool found = false;
	// The loop runs on after a match, so "--wallpaper night --wallpaper midday" gives midday.
	// Writing the bound as i + 1 < size keeps an empty list from wrapping size() - 1 round to a
	// huge number.
	for (std::size_t i = 0; i + 1 < args.size(); ++i) {
		if (args[i] == name) {
			out = args[i + 1];
			found = true;
		}
	}
	return found;
}

// Reads a number the lenient way: leading blanks, a number, anything after ignored; no number is 0.
double read_factor(const std::string& text) {
	const char* start = text.c_str();
	char* end = nullptr;
	const double v = std::strtod(start, &end);
	return end == start ? 0.0 : v;
}

QSize target_size(const QSizeF& size) {
	const QSize s = size.toSize();
	return s.isEmpty() ? QSize(720, 1100) : s;
}

}  // namespace

Wallpaper::Wallpaper(QGraphicsItem* parent) : KitItem(parent) {
	connect(this, &KitItem::scene_entered, this, [this] {
		if (!_dressed) {
			dress(user_arguments());
		}
	});
}

std::string Wallpaper::mood_for_hour(int hour) {
	// Each range includes its first hour and stops before the next one's: 11 is morning, 12
	// midday, 18 night. Hours 0 to 4 fall through to night too.
	if (hour >= MORNING_FROM && hour < MIDDAY_FROM) {
		return "morning";
	}
	if (hour >= MIDDAY_FROM && hour < NIGHT_FROM) {
		return "midday";
	}
	return "night";
}

std::string Wallpaper::mood_now() { return mood_for_hour(QTime::currentTime().hour()); }

QImage Wallpaper::mood_image(std::string_view name, QSize size) {
	const Mood* mood = find_mood(name);
	if (mood == nullptr) {
		return {};
	}
	QSvgRenderer renderer(QString::fromStdString((data_dir() / std::string(mood->file)).string()));
	if (!renderer.isValid()) {
		return {};
	}
	// A size with a zero side would give a null image that cannot be painted on, hence at least 1
	// x 1. The black fill shows wherever the drawing is transparent.
	QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
	image.fill(Qt::black);
	QPainter painter(&image);
	painter.setRenderHint(QPainter::Antialiasing, true);
	renderer.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
	renderer.render(&painter, QRectF(QPointF(0, 0), image.size()));
	return image;
}

void Wallpaper::set_picture(const QImage& image) {
	_picture = image;
	_mood.clear();
	_apply(_factor);
}

void Wallpaper::_show_mood(const std::string& name) {
	const Mood* mood = find_mood(name);
	if (mood == nullptr) {
		return;
	}
	_picture = mood_image(name, target_size(size()));
	_mood = name;
	_apply(mood->factor);
}

bool Wallpaper::_load_forced(const std::string& value) {
	// Place and extension are checked before the file is opened, and members change only after a
	// successful load, so a refused value leaves picture and mood as they were. The caller has to
	// run _apply.
	const std::filesystem::path path = resolve_data_path(value);
	const bool shipped = is_inside(path, data_dir());
	if (!shipped && !is_inside(path, user_dir())) {
		std::cerr << "--wallpaper wants morning, midday, night, or a path to a shipped or per-user image, got \"" << value
		          << "\"\n";
		return false;
	}
	std::string extension = path.extension().string();
	if (!extension.empty() && extension.front() == '.') {
		extension.erase(0, 1);
	}
	std::transform(extension.begin(), extension.end(), extension.begin(),
	               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
	if (std::find(IMAGE_EXTENSIONS.begin(), IMAGE_EXTENSIONS.end(), extension) == IMAGE_EXTENSIONS.end()) {
		std::cerr << "--wallpaper wants an image, got \"" << value << "\"\n";
		return false;
	}
	QImage image;
	if (!image.load(QString::fromStdString(path.string()))) {
		std::cerr << "--wallpaper could not read \"" << value << "\"\n";
		return false;
	}
	_picture = image;
	_mood.clear();
	return true;
}

void Wallpaper::dress(const Arguments& args) {
	_dressed = true;
	if (std::find(args.begin(), args.end(), NO_WALLPAPER) != args.end()) {
		hide();
		return;
	}
	std::string forced;
	const bool has_forced = value_of(args, WALLPAPER, forced);
	forced = trimmed(forced);
	if (has_forced && find_mood(forced) != nullptr) {
		_show_mood(forced);
	} else if (has_forced) {
		// A picture that cannot be used leaves the one there was; the factor applies either way.
		_load_forced(forced);
		_apply(dim);
	} else if (follows_clock) {
		_show_mood(mood_now());
	} else {
		_apply(dim);
	}
	std::string dim_text;
	// Comes last so that it replaces the factor set by the branches above, a mood's own included.
	if (value_of(args, WALLPAPER_DIM, dim_text)) {
		_apply(read_factor(trimmed(dim_text)));
	}
}

void Wallpaper::_apply(double factor) {
	_factor = std::clamp(factor, 0.0, 1.0);
	if (_picture.isNull()) {
		_shown = QImage();
	} else {
		// Starting from _picture each time keeps factors from piling up: 0.72 followed by 0.5
		// gives 0.5, not 0.36. The format is not premultiplied, so the colours can be scaled
		// without touching alpha.
		_shown = _picture.convertToFormat(QImage::Format_ARGB32);
		const double f = _factor;
		for (int y = 0; y < _shown.height(); ++y) {
			auto* row = reinterpret_cast<QRgb*>(_shown.scanLine(y));
			for (int x = 0; x < _shown.width(); ++x) {
				const QRgb p = row[x];
				row[x] = qRgba(static_cast<int>(qRed(p) * f + 0.5), static_cast<int>(qGreen(p) * f + 0.5),
				               static_cast<int>(qBlue(p) * f + 0.5), qAlpha(p));
			}
		}
	}
	update();
}

void Wallpaper::on_resized() {
	// A mood is drawn afresh at the new size; other pictures are stretched.
	if (!_mood.empty()) {
		// The current factor is kept, not the mood's own, so a brightness given by --wallpaper-dim
		// outlives a resize.
		const double factor = _factor;
		_picture = mood_image(_mood, target_size(size()));
		_apply(factor);
	}
}

void Wallpaper::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
	if (_shown.isNull() || size().isEmpty()) {
		return;
	}
	painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
	// Cover the whole rectangle, cropping the overflow, centred.
	const QSizeF cover = QSizeF(_shown.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
	// The offsets are zero or negative. A 720 x 1100 picture in a 1000 x 1100 item grows to about
	// 1000 x 1528 and starts at y = -214; the clip below cuts off what sticks out.
	const QRectF target(QPointF((size().width() - cover.width()) / 2, (size().height() - cover.height()) / 2), cover);
	painter->save();
	painter->setClipRect(rect());
	painter->drawImage(target, _shown);
	painter->restore();
}

}  // namespace kadi
