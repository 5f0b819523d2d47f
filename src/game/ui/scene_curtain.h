#pragma once
// Screen changes as a cross-fade: a still picture of the old screen (with all its overlays) lies
// over the new one on a layer of its own, above every screen, and fades away; it takes every press
// meanwhile, so no tap reaches the new screen. One curtain at a time: a change asked for while one
// is up is dropped. The screens themselves are changed by the program's router.
#include <string>
#include <string_view>

#include <QImage>

#include "game/ui/kit_widgets.h"

class QGraphicsScene;

namespace kadi {

// Changes the whole screen; the program's window owns one.
class ScreenRouter {
public:
	virtual ~ScreenRouter() = default;
	// Replaces the shown screen by the one at path; false with an error code when it cannot.
	virtual bool change_screen(std::string_view path, std::string& error) = 0;
	// The scene the screens are shown in.
	virtual QGraphicsScene* scene() const = 0;
	// False when the program runs without a display (headless platforms).
	virtual bool has_display() const;
};

class SceneCurtain {
public:
	static constexpr std::string_view HOME = "game/home";
	static constexpr std::string_view LOBBY = "game/lobby";
	static constexpr std::string_view TABLE = "game/table";
	static constexpr double FADE_SECONDS = 0.28;

	// The router in force (not owned); nullptr for none.
	static void set_router(ScreenRouter* router);
	static ScreenRouter* router();

	// Changes the whole screen to the one at path, starting from the screen item from. Callers do
	// not wait for it. False when the change was not taken (a curtain is up, from is not shown, or
	// the router could not change), so a caller can undo what it prepared for the new screen.
	static bool change(QGraphicsItem* from, std::string path);
	static bool is_busy();
	// The curtain layer while one is up, else none.
	static KitItem* layer();
};

}  // namespace kadi
