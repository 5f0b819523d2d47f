#include "app/game_router.h"

#include <QGraphicsScene>

#include "game/home/home_screen.h"
#include "game/lobby/lobby_screen.h"
#include "game/table/program_end.h"
#include "game/table/table_program.h"
#include "game/table/table_screen.h"

namespace kadi {

namespace {
constexpr std::string_view LOBBY_TAG = "lobby";
}

GameRouter::GameRouter(QGraphicsScene& scene, bool windowed, QObject* parent)
    : QObject(parent), _scene(&scene), _windowed(windowed) {
	// Screens come and go on this scene while their items move, so a position index gains
	// nothing; and a screen taken out of an indexed scene after its sheets had animated left stale
	// entries in the index, which the next repaint read.
	scene.setItemIndexMethod(QGraphicsScene::NoIndex);
	SceneCurtain::set_router(this);
}

GameRouter::~GameRouter() {
	if (SceneCurtain::router() == this) {
		SceneCurtain::set_router(nullptr);
	}
	delete _current.data();
}

bool GameRouter::knows(std::string_view path) {
	for (std::string_view known : PATHS) {
		if (known == path) {
			return true;
		}
	}
	return false;
}

std::string GameRouter::path_list() {
	std::string out;
	for (std::string_view known : PATHS) {
		if (!out.empty()) {
			out += ", ";
		}
		out += known;
	}
	return out;
}

bool GameRouter::change_screen(std::string_view path, std::string& error) {
	if (!knows(path)) {
		error = UNKNOWN_SCREEN;
		return false;
	}
	if (_scene.isNull()) {
		error = NO_SCENE;
		return false;
	}
	// The old screen leaves first; it is freed once the caller (perhaps the old screen itself) is
	// done.
	if (QGraphicsObject* old = _current.data()) {
		_current.clear();
		if (old->scene() != nullptr) {
			old->scene()->removeItem(old);
		}
		old->deleteLater();
	}
	_path = std::string(path);
	QGraphicsObject* screen = _make(path);
	_current = screen;
	emit screen_changed(QString::fromStdString(_path));
	return true;
}

QGraphicsObject* GameRouter::_make(std::string_view path) {
	QGraphicsScene& scene = *_scene;
	if (path == SceneCurtain::TABLE) {
		auto* table = new TableScreen();
		scene.addItem(table);
		QPointer<TableScreen> guard(table);
		connect(table, &TableScreen::leave_requested, this, [guard] {
			if (guard) {
				SceneCurtain::change(guard.data(), std::string(SceneCurtain::HOME));
			}
		});
		start_table(*table, _windowed);
		return table;
	}
	if (path == SceneCurtain::LOBBY) {
		auto* lobby = new LobbyScreen();
		const bool windowed = _windowed;
		connect(lobby, &LobbyScreen::auto_run_failed, this, [windowed](const QString& why) {
			// Nobody is there to read it on a screen: the run ends, naming why.
			if (!windowed) {
				end_program_unable(LOBBY_TAG, why.toStdString());
			}
		});
		scene.addItem(lobby);
		return lobby;
	}
	auto* home = new HomeScreen();
	scene.addItem(home);
	connect(home, &HomeScreen::table_requested, this, [this] {
		std::string ignored;
		change_screen(SceneCurtain::TABLE, ignored);
	});
	home->enter();
	return home;
}

void GameRouter::back_request() {
	if (auto* home = qobject_cast<HomeScreen*>(_current.data())) {
		home->back_request();
	} else if (auto* table = qobject_cast<TableScreen*>(_current.data())) {
		table->back_request();
	}
}

}  // namespace kadi
