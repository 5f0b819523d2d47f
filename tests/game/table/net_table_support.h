#pragma once
// A networked table for tests: devices, each a table screen in a scene of its own with its link,
// all on one manual clock, and a fixture that seats a host and its guests through a real transport
// and deals. What a test compares is what each device shows and signals.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QGraphicsScene>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "game/table/launch.h"
#include "game/table/table_net.h"
#include "game/table/table_test_support.h"
#include "game/ui/confirm_sheet.h"
#include "game/views/status_line.h"
#include "locale/strings.h"
#include "locale/text_format.h"
#include "net/table/table_test_support.h"

namespace kadi::net_table_test {


using table_test::flush;

constexpr std::int64_t SEED = 4242;
constexpr std::int64_t FRAME = TableScreen::FRAME_MS;
const std::vector<std::string> AUTO = {"--auto", "--anim", "0", "--think", "0"};

inline std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
	args.insert(args.end(), more.begin(), more.end());
	return args;
}

inline QString text_of(std::string_view key, TextArgs args = {}) {
	return QString::fromStdString(Strings::text(key, args));
}

// One device: its link, its table screen in a scene, and what the table showed and signalled.
struct Device {
	std::string name;
	std::shared_ptr<NetLink> link = std::make_shared<NetLink>();
	QGraphicsScene scene{0.0, 0.0, TableScreen::DESIGN_WIDTH, TableScreen::DESIGN_HEIGHT};
	TableScreen* table = nullptr;
	Json start;
	Json log = Json::array();
	int rounds_ended = 0;
	int leave_requests = 0;
	// Every text the pill showed, in order, once each time it changed (as the table tells it, so a
	// note that came and went inside one frame is there too).
	std::vector<QString> pill_texts;

	explicit Device(std::string player) : name(std::move(player)) {
		QObject::connect(link.get(), &NetLink::match_started, link.get(), [this](const Json& p) { start = p; });
	}
	~Device() { close_table(); }

	void open_table(Launch::Mode mode, const Json& roster, const std::vector<std::string>& args) {
		Launch::mode = mode;
		Launch::game_seed = mode == Launch::Mode::HOST ? SEED : json_int(member(start, net_keys::SEED), 0);
		Launch::seat = mode == Launch::Mode::HOST ? 0 : json_int32(member(start, net_keys::SEAT), -1);
		Launch::roster = roster;
		Launch::link = link;
		table = new TableScreen();
		scene.addItem(table);
		QObject::connect(table, &TableScreen::events_observed, table, [this](const Json& events) {
			for (const Json& e : events) {
				log.push_back(e);
			}
		});
		QObject::connect(table, &TableScreen::round_ended, table, [this] { ++rounds_ended; });
		QObject::connect(table, &TableScreen::leave_requested, table, [this] { ++leave_requests; });
		QObject::connect(table->net(), &TableNet::pill_changed, table, [this](const QString& text) { note_pill(text); });
		table->supply_options(parse_options(args));
		table->set_up();
	}
	// Leaving frees the screen, which closes its link.
	void close_table() {
		delete table;
		table = nullptr;
	}
	void note_pill() {
		if (table != nullptr) {
			note_pill(table->net()->pill_text());
		}
	}
	void note_pill(const QString& now) {
		if (pill_texts.empty() || pill_texts.back() != now) {
			pill_texts.push_back(now);
		}
	}
	bool pill_showed(const QString& text) const {
		return std::find(pill_texts.begin(), pill_texts.end(), text) != pill_texts.end();
	}
	QString pill() const { return table != nullptr ? table->net()->pill_text() : QString(); }
	QString status() const {
		for (QGraphicsItem* item : scene.items()) {
			if (auto* line = qgraphicsitem_cast<StatusLine*>(item)) {
				return line->text();
			}
		}
		return {};
	}
	// The codes in the hand fan, in sorted order.
	std::vector<std::string> hand() const {
		std::vector<std::string> out;
		for (QGraphicsItem* item : scene.items()) {
			auto* card = qgraphicsitem_cast<CardView*>(item);
			if (card == nullptr || !card->isVisible()) {
				continue;
			}
			for (QGraphicsItem* up = card->parentItem(); up != nullptr; up = up->parentItem()) {
				if (up->type() == HandFan::Type) {
					out.push_back(card->code().toStdString());
					break;
				}
			}
		}
		std::sort(out.begin(), out.end());
		return out;
	}
	std::vector<CardView*> hand_cards() const {
		std::vector<CardView*> out;
		for (QGraphicsItem* item : scene.items()) {
			auto* card = qgraphicsitem_cast<CardView*>(item);
			if (card == nullptr || !card->isVisible()) {
				continue;
			}
			for (QGraphicsItem* up = card->parentItem(); up != nullptr; up = up->parentItem()) {
				if (up->type() == HandFan::Type) {
					out.push_back(card);
					break;
				}
			}
		}
		return out;
	}
	void press(CardView* card) { click(card->mapToScene(QRectF(QPointF(0, 0), card->card_size()).center())); }
	void click(QPointF at) {
		for (QEvent::Type type : {QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease}) {
			QGraphicsSceneMouseEvent e(type);
			e.setScenePos(at);
			e.setScreenPos(at.toPoint());
			e.setButtonDownScenePos(Qt::LeftButton, at);
			e.setButton(Qt::LeftButton);
			e.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
			QApplication::sendEvent(&scene, &e);
		}
	}
};

inline std::vector<std::string> hand_of(const Json& view) {
	std::vector<std::string> out;
	for (const Json& code : member(view, "hand")) {
		out.push_back(json_string(code));
	}
	std::sort(out.begin(), out.end());
	return out;
}

enum class Wire { LOOPBACK, ENET };

// A host and its guests on one clock, through a real transport. Guests join in order; the first
// may go through a relay that can be unplugged.
class NetTable : public ::testing::Test {
protected:
	void SetUp() override { Launch::reset(); }
	void TearDown() override {
		for (auto& device : devices) {
			device->close_table();
		}
		// Waits the freed tables left behind wake, find them gone and unwind.
		clock.advance(60'000);
		devices.clear();
		Launch::reset();
	}

	Device& device(std::string name) { return *devices.emplace_back(std::make_unique<Device>(std::move(name))); }
	Device& host() { return *devices.front(); }

	// Polls the links of devices without a table (a table polls its own) and lets the loop run.
	void poll_links() {
		for (auto& d : devices) {
			if (d->table == nullptr && d->link) {
				d->link->poll(static_cast<double>(FRAME) / 1000.0);
			}
		}
		flush();
	}
	// Lobby phase, in real time on the loop; true once done() holds.
	bool lobby_until(const std::function<bool()>& done) {
		for (int i = 0; i < 20000 && !done(); ++i) {
			poll_links();
			QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
		}
		return done();
	}
	// A frame at a time on the manual clock (the tables poll their links), with the loop's posted
	// events and the stepped animations between.
	bool run_until(const std::function<bool()>& done, std::int64_t limit_ms = 900'000) {
		const std::int64_t end = clock.now_ms() + limit_ms;
		while (!done()) {
			if (clock.now_ms() >= end) {
				return false;
			}
			poll_links();
			between_frames();
			clock.advance(FRAME);
			kadi_test::SteppedAnimationDriver::instance().step(FRAME);
			for (auto& d : devices) {
				d->note_pill();
			}
		}
		flush();
		return true;
	}
	void run_for(std::int64_t ms) {
		const std::int64_t end = clock.now_ms() + ms;
		run_until([&] { return clock.now_ms() >= end; }, ms + FRAME);
	}

	// What else the loop does between two frames (an online test lets the network's real time pass).
	virtual void between_frames() {}

	// Opens the host and its guests' links, seats them, fills bots, readies everybody and deals.
	void open_lobby(Wire wire, const std::vector<std::string>& guests, int bots = 0, bool relay_first = false) {
		Device& h = device("Host");
		const int size = 1 + static_cast<int>(guests.size()) + bots;
		if (wire == Wire::LOOPBACK) {
			server = new LoopbackTransport();
			ASSERT_TRUE(h.link->host(h.name, size, server).ok());
		} else {
			ASSERT_TRUE(h.link->host(h.name, size, test::local_enet(), test::free_udp_port()).ok());
			host_port = static_cast<ENetTransport*>(h.link->transport())->bound_port();
			if (relay_first) {
				relay = std::make_unique<test::UdpRelay>(host_port, SEED);
			}
		}
		for (std::size_t i = 0; i < guests.size(); ++i) {
			Device& g = device(guests[i]);
			if (wire == Wire::LOOPBACK) {
				ASSERT_TRUE(g.link->join_loopback(g.name, server).ok());
			} else {
				const int port = relay_first && i == 0 ? relay->port() : host_port;
				ASSERT_TRUE(g.link->join(g.name, test::LOCALHOST, nullptr, port).ok());
			}
			ASSERT_TRUE(lobby_until([&] { return !g.link->token.empty(); })) << g.name << " was not seated";
		}
		for (int b = 0; b < bots; ++b) {
			h.link->set_bot(1 + static_cast<int>(guests.size()) + b, "Robo " + std::to_string(b));
		}
		for (std::size_t i = 1; i < devices.size(); ++i) {
			devices[i]->link->send_ready(true);
		}
		ASSERT_TRUE(lobby_until([&] { return h.link->lobby && h.link->lobby->can_start(); }));
		h.start = h.link->start_match(SEED, HouseRules{});
		ASSERT_TRUE(lobby_until([&] {
			return std::all_of(devices.begin() + 1, devices.end(), [](const auto& d) { return !d->start.empty(); });
		}));
		for (const Json& row : member(h.start, net_keys::SEATS)) {
			roster.push_back(Json{{"name", member(row, net_keys::NAME)}, {"kind", member(row, net_keys::KIND)}});
		}
	}
	// The guests' tables first, so none misses the deal; then the host's, which deals.
	void open_tables(const std::vector<std::string>& host_args, const std::vector<std::string>& guest_args) {
		for (std::size_t i = 1; i < devices.size(); ++i) {
			devices[i]->open_table(Launch::Mode::CLIENT, roster, guest_args);
		}
		host().open_table(Launch::Mode::HOST, roster, host_args);
	}
	bool all_ended() const {
		return std::all_of(devices.begin(), devices.end(),
		                   [](const auto& d) { return d->table == nullptr || d->rounds_ended > 0; });
	}
	const GameState& host_state() { return *host().link->state(); }

	QApplication& app = table_test::application();
	test::ScratchFolder user_folder;
	ManualClock clock;
	ScopedClockSource clock_in_force{clock};
	std::vector<std::unique_ptr<Device>> devices;
	LoopbackTransport* server = nullptr;
	int host_port = 0;
	std::unique_ptr<test::UdpRelay> relay;
	Json roster = Json::array();
};

}  // namespace kadi::net_table_test
