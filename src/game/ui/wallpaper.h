#pragma once
// The full-window background picture of a screen. Its image and brightness follow the hour of the
// device clock (morning, midday, night), unless switches force a mood or a picture, set the
// brightness or remove it:
//   --no-wallpaper             hide it, whatever else is given
//   --wallpaper <mood|path>    a mood name, or a shipped or per-user image file
//   --wallpaper-dim <factor>   the brightness factor (text that is no number reads as 0)
// The brightness factor multiplies red, green and blue (0 black, 1 untouched), clamped to 0..1.
// It dresses itself once, when it enters a scene.
#include <array>
#include <string>
#include <string_view>

#include <QImage>

#include "game/ui/kit_item.h"
#include "platform/user_args.h"

namespace kadi {

class Wallpaper : public KitItem {
	Q_OBJECT
public:
	enum { Type = item_types::WALLPAPER };

	struct Mood {
		std::string_view name;
		std::string_view file;  // relative to the shipped data folder
		double factor;
	};
	static constexpr std::array<Mood, 3> MOODS = {{
	    {"morning", "icons/moods/morning.svg", 0.72},
	    {"midday", "icons/moods/midday.svg", 0.72},
	    {"night", "icons/moods/night.svg", 1.0},
	}};
	static constexpr int MORNING_FROM = 5;
	static constexpr int MIDDAY_FROM = 12;
	static constexpr int NIGHT_FROM = 18;
	static constexpr std::array<std::string_view, 4> IMAGE_EXTENSIONS = {"png", "jpg", "jpeg", "webp"};
	static constexpr std::string_view NO_WALLPAPER = "--no-wallpaper";
	static constexpr std::string_view WALLPAPER = "--wallpaper";
	static constexpr std::string_view WALLPAPER_DIM = "--wallpaper-dim";
	static constexpr double DEFAULT_DIM = 0.72;

	explicit Wallpaper(QGraphicsItem* parent = nullptr);
	int type() const override { return Type; }

	static std::string mood_now();
	static std::string mood_for_hour(int hour);
	// A mood's picture rendered at size; a null image when its file cannot be read.
	static QImage mood_image(std::string_view mood, QSize size);

	// Pick the image by the hour when nothing forces one.
	bool follows_clock = true;
	// The factor used when no mood decides it.
	double dim = DEFAULT_DIM;

	// The picture the layout gives (kept when nothing else is chosen).
	void set_picture(const QImage& image);
	const QImage& picture() const { return _picture; }
	double factor() const { return _factor; }
	// The mood shown, "" for a picture that is no mood's.
	const std::string& mood() const { return _mood; }
	bool is_dressed() const { return _dressed; }
	// Dresses from these arguments and the clock (entering a scene uses the program's arguments).
	void dress(const Arguments& args);
	void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
	void on_resized() override;

private:
	void _show_mood(const std::string& mood);
	// Loads a forced picture; false (after printing why) when it cannot.
	bool _load_forced(const std::string& value);
	void _apply(double factor);

	QImage _picture;
	QImage _shown;
	double _factor = 1.0;
	std::string _mood;
	bool _dressed = false;
};

}  // namespace kadi
