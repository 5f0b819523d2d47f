#pragma once
// The program's screens in their scene: one screen at a time, changed by path ("game/home",
// "game/table", "game/lobby"). The old screen leaves the scene before the new one is made and
// entered (so a lobby, as it leaves, still finds its link in the hand-over), and is freed once the
// call that asked for the change has returned. Every table the router makes starts with the end
// rules of an automatic run; leaving it goes back to the home screen through the scene curtain.
#include <array>
#include <functional>
#include <string>
#include <string_view>

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QObject>
#include <QPointer>
#include <QString>

#include "game/ui/scene_curtain.h"

namespace kadi {

class GameRouter : public QObject, public ScreenRouter {
	Q_OBJECT
public:
	static constexpr std::array<std::string_view, 3> PATHS = {SceneCurtain::HOME, SceneCurtain::LOBBY,
	                                                          SceneCurtain::TABLE};
	// The error codes of change_screen.
	static constexpr std::string_view UNKNOWN_SCREEN = "unknown screen";
	static constexpr std::string_view NO_SCENE = "no scene";

	// windowed: the scene is shown in a window (else screen changes never fade).
	GameRouter(QGraphicsScene& scene, bool windowed, QObject* parent = nullptr);
	~GameRouter() override;

	static bool knows(std::string_view path);
	// "game/home, game/lobby, game/table".
	static std::string path_list();

	bool change_screen(std::string_view path, std::string& error) override;
	QGraphicsScene* scene() const override { return _scene.data(); }
	bool has_display() const override { return _windowed && ScreenRouter::has_display(); }

	QGraphicsObject* current() const { return _current.data(); }
	const std::string& current_path() const { return _path; }
	// The system back request or the cancel key on whatever screen is shown.
	void back_request();

signals:
	// A screen has been entered.
	void screen_changed(QString path);

private:
	QGraphicsObject* _make(std::string_view path);

	QPointer<QGraphicsScene> _scene;
	bool _windowed = false;
	QPointer<QGraphicsObject> _current;
	std::string _path;
};

}  // namespace kadi
