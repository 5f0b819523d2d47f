// How long the players of a networked table wait between the host's "start" and seeing their hands.
//
// BM_StartToFirstDealtFrame: in process. A host's lobby holds a coded room on the stand-in game
// server (127.0.0.1), three guests' lobbies have joined it by code and are ready, each in a scene of
// its own. The timed span runs from the host's start (the hand-over) until every guest's table
// holds its dealt hand and has drawn it once: the start message, the table screens' set-up, the
// host's deal, its publishing and each guest's first state, all through the server's relay.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QPainter>

#include "bench_main.h"
#include "game/lobby/lobby_screen.h"
#include "game/table/launch.h"
#include "game/table/table_screen.h"
#include "game/ui/kit_widgets.h"
#include "game/ui/scene_curtain.h"
#include "locale/strings.h"
#include "net/net_link.h"
#include "online/account.h"
#include "platform/json.h"
#include "platform/user_args.h"
#include "support/nakama_stand_in.h"

namespace {

using namespace kadi;

constexpr int GUESTS = 3;
constexpr auto GUARD = std::chrono::seconds(30);

// One player: a scene holding its lobby, and then its table.
struct Seat {
	std::unique_ptr<QGraphicsScene> scene = std::make_unique<QGraphicsScene>(0, 0, 720, 1100);
	LobbyScreen* lobby = nullptr;
	TableScreen* table = nullptr;
};

// Puts each table in the scene of the lobby that handed it over.
class SeatRouter : public ScreenRouter {
public:
	explicit SeatRouter(std::vector<Seat>& seats) : _seats(seats) {}
	bool change_screen(std::string_view path, std::string&) override {
		if (path != SceneCurtain::TABLE) {
			return true;
		}
		for (Seat& seat : _seats) {
			if (seat.lobby != nullptr && Launch::link != nullptr && seat.lobby->link() == Launch::link.get()) {
				if (seat.lobby == _seats.front().lobby) {
					started.start();
				}
				seat.scene->removeItem(seat.lobby);
				seat.lobby->deleteLater();
				seat.lobby = nullptr;
				seat.table = new TableScreen();
				seat.scene->addItem(seat.table);
				seat.table->set_up();
				return true;
			}
		}
		return false;
	}
	QGraphicsScene* scene() const override { return _seats.front().scene.get(); }
	bool has_display() const override { return false; }

	QElapsedTimer started;

private:
	std::vector<Seat>& _seats;
};

bool run_until(const std::function<bool()>& done) {
	QElapsedTimer guard;
	guard.start();
	while (!done()) {
		if (guard.elapsed() > std::chrono::milliseconds(GUARD).count()) {
			return false;
		}
		QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	}
	return true;
}

// The host's start button once it can be pressed, or none.
PushButton* start_button(QGraphicsScene& scene) {
	const QString text = QString::fromStdString(Strings::text("lobby.start"));
	for (QGraphicsItem* item : scene.items()) {
		if (auto* button = dynamic_cast<PushButton*>(item);
		    button != nullptr && button->isVisible() && !button->is_disabled() && button->text() == text) {
			return button;
		}
	}
	return nullptr;
}

// A tap as the player gives it: press and release on the same spot.
void tap(QGraphicsScene& scene, QPointF at) {
	for (const QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
		QGraphicsSceneMouseEvent event(type);
		event.setScenePos(at);
		event.setScreenPos(at.toPoint());
		event.setButtonDownScenePos(Qt::LeftButton, at);
		event.setButtonDownScreenPos(Qt::LeftButton, at.toPoint());
		event.setButton(Qt::LeftButton);
		event.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
		QApplication::sendEvent(&scene, &event);
	}
}

bool dealt(const TableScreen* table) {
	if (table == nullptr) {
		return false;
	}
	const Json& hand = member(table->_view, "hand");
	return hand.is_array() && !hand.empty();
}

void BM_StartToFirstDealtFrame(benchmark::State& state) {
	test::NakamaStandIn server;
	if (!server.start()) {
		state.SkipWithError("the stand-in server did not start");
		return;
	}
	const Arguments base{"kadi", "--server", "127.0.0.1:" + std::to_string(server.port()), "--server-key",
	                     server.server_key(), "--anim", "0"};
	for (auto _ : state) {
		std::vector<Seat> seats(GUESTS + 1);
		SeatRouter router(seats);
		SceneCurtain::set_router(&router);
		const auto enter = [&](Seat& seat, const Arguments& switches) {
			Arguments args = base;
			args.insert(args.end(), switches.begin(), switches.end());
			set_program_arguments(args);
			seat.lobby = new LobbyScreen();
			seat.scene->addItem(seat.lobby);
			// The lobby reads the arguments as it is entered, on the next turn of the loop.
			QCoreApplication::processEvents();
		};
		enter(seats[0], {"--name", "Host", "--host"});
		if (!run_until([&] { return seats[0].lobby->link() != nullptr && seats[0].lobby->link()->is_host(); })) {
			state.SkipWithError("the host could not open its room");
			break;
		}
		const std::string code = seats[0].lobby->link()->room_code;
		for (int i = 1; i <= GUESTS; ++i) {
			enter(seats[i], {"--name", "Guest" + std::to_string(i), "--online", code, "--ready"});
		}
		NetLink* host_link = seats[0].lobby->link();
		if (!run_until([&] { return host_link->lobby && host_link->lobby->occupied() == GUESTS + 1 && host_link->lobby->can_start(); })) {
			state.SkipWithError("the guests were not seated and ready");
			break;
		}
		// The host taps start once its page offers it (the button is built on the next frame).
		if (!run_until([&] { return start_button(*seats[0].scene) != nullptr; })) {
			state.SkipWithError("the host's start button was not offered");
			break;
		}
		tap(*seats[0].scene, start_button(*seats[0].scene)->scene_centre());
		const bool all = run_until([&] {
			for (int i = 1; i <= GUESTS; ++i) {
				if (!dealt(seats[i].table)) {
					return false;
				}
			}
			return true;
		});
		if (!all) {
			state.SkipWithError("a guest's table was not dealt");
			break;
		}
		for (int i = 1; i <= GUESTS; ++i) {
			QImage frame(720, 1100, QImage::Format_ARGB32_Premultiplied);
			QPainter painter(&frame);
			seats[i].scene->render(&painter);
		}
		state.SetIterationTime(static_cast<double>(router.started.nsecsElapsed()) / 1e9);
		for (Seat& seat : seats) {
			if (seat.table != nullptr) {
				seat.table->_close_link();
			}
		}
		SceneCurtain::set_router(nullptr);
		QCoreApplication::processEvents();
		QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
		Launch::reset();
	}
}
BENCHMARK(BM_StartToFirstDealtFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
	return kadi_bench::run_headless(argc, argv, "kadi-lobby-bench", [] { kadi_bench::still_english_settings(); });
}
