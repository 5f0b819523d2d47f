// The local-network transport between real sockets, all on 127.0.0.1 with ports the system picks,
// pumped from the Qt main loop.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <enet/enet.h>
#include <gtest/gtest.h>

#include "link_test_support.h"
#include "net/enet_transport.h"
#include "net/net_protocol.h"
#include "platform/rng.h"

namespace kadi {
namespace {

using test::Pump;
using test::Recorder;
using test::wait_until;
using Status = NetTransport::Status;
using Reason = NetTransport::Reason;

// Drives the ENet transport as host and guest over real UDP sockets and checks what each side
// reports. Most tests share a fixture with one listening host, its recorder and a pump; nothing
// moves between the sockets until the pump polls both transports, so a test sends, waits on a
// condition, then compares the recorders. A bare ENet endpoint supplies packets the transport
// itself would not send, and a relay between host and guest loses and reorders datagrams. The
// timeout test polls by hand with made-up time steps instead.
constexpr const char* LOOPBACK = "127.0.0.1";

Json numbered(int n) { return NetProtocol::envelope(NetProtocol::PING, {{"n", n}}); }

std::vector<int> numbers_heard(const Recorder& r) {
	std::vector<int> out;
	for (const auto& h : r.heard) {
		out.push_back(json_int32(member(member(h.msg, "d"), "n"), -1));
	}
	return out;
}

// Both ends are included, so count_up(1, 3) gives 1, 2, 3; a start above the end gives an empty
// list.
std::vector<int> count_up(int from, int to) {
	std::vector<int> out;
	for (int n = from; n <= to; ++n) {
		out.push_back(n);
	}
	return out;
}

// A host listening on the loopback interface at a free port.
std::unique_ptr<ENetTransport> listening_host(int max_peers = ENetTransport::DEFAULT_MAX_PEERS) {
	auto host = std::make_unique<ENetTransport>();
	host->set_bind_address(LOOPBACK);
	// Port 0 lets the system choose, so callers must ask bound_port() for the real number. The
	// checks here are EXPECT because ASSERT returns without a value and cannot be used in a
	// function that returns one.
	const NetResult result = host->host(0, max_peers);
	EXPECT_TRUE(result.ok()) << result.detail;
	EXPECT_GT(host->bound_port(), 0);
	return host;
}

// A guest with its recorder.
struct Guest {
	ENetTransport transport;
	Recorder record;

	// Recording starts before join(), otherwise the change to CONNECTING would be missed.
	Guest() { record.watch(transport); }
	// True means only that connecting has begun; the connection comes up later, through polling.
	bool join(int port) { return transport.join(LOOPBACK, port).ok(); }
	bool is_up() const { return transport.status() == Status::CONNECTED; }
};

class ENetTable : public ::testing::Test {
protected:
	void SetUp() override {
		test::app();
		host = listening_host();
		rh.watch(*host);
		pump.add(host.get());
	}

	// Joins a new guest and waits until both sides know of the connection.
	Guest& connect_guest() {
		// Each guest lives on the heap because its recorder's callbacks hold the recorder's
		// address, and tests keep a Guest& while more guests join. Growing the vector moves only
		// the pointers.
		auto& guest = *guests.emplace_back(std::make_unique<Guest>());
		pump.add(&guest.transport);
		// Earlier guests have already filled the joined list, so the wait looks for growth past
		// this count. Both sides are awaited because one may learn of the connection some ticks
		// before the other.
		const std::size_t before = rh.joined.size();
		EXPECT_TRUE(guest.join(host->bound_port()));
		EXPECT_TRUE(wait_until(pump, [&] { return guest.is_up() && rh.joined.size() > before; }));
		return guest;
	}

	std::unique_ptr<ENetTransport> host;
	Recorder rh;
	// The braces are needed: Pump has no default constructor, and they select the list constructor
	// with an empty list.
	Pump pump{};
	std::vector<std::unique_ptr<Guest>> guests;
};

TEST_F(ENetTable, ConnectionIsReportedOnBothSides) {
	// Set up by hand instead of through connect_guest(), which would pump past the CONNECTING
	// state checked below.
	Guest& guest = *guests.emplace_back(std::make_unique<Guest>());
	pump.add(&guest.transport);
	ASSERT_TRUE(guest.join(host->bound_port()));
	EXPECT_EQ(guest.transport.status(), Status::CONNECTING);
	// The guest lists its host from the join on, before the connection is up.
	EXPECT_EQ(guest.transport.peers(), std::vector<int>{NetTransport::HOST_PEER});
	ASSERT_TRUE(wait_until(pump, [&] { return guest.is_up() && !rh.joined.empty(); }));
	EXPECT_EQ(rh.joined, std::vector<int>{1});
	EXPECT_EQ(guest.record.joined, std::vector<int>{NetTransport::HOST_PEER});
	EXPECT_EQ(guest.record.statuses, (std::vector<Status>{Status::CONNECTING, Status::CONNECTED}));
	EXPECT_EQ(host->status(), Status::LISTENING);
	EXPECT_TRUE(host->is_host());
	EXPECT_FALSE(guest.transport.is_host());
	EXPECT_EQ(host->peers(), std::vector<int>{1});
}

TEST_F(ENetTable, MessagesTravelWholeAndInOrderBothWays) {
	Guest& guest = connect_guest();
	const Json action = {{"type", "play"}, {"cards", {"AH", "AS"}}, {"demand_suit", "D"}};
	const Json sent = NetProtocol::envelope(NetProtocol::ACTION, {{"action", action}, {"cursor", 17}}, "f00d", 2);
	// Sent ahead of the numbered messages, so it must be the first of the 201 the host hears.
	guest.transport.send(NetTransport::HOST_PEER, sent);
	constexpr int COUNT = 200;
	for (int n = 1; n <= COUNT; ++n) {
		host->send(1, numbered(n));
		// The guest's numbers start at 1001 and the host's at 1, so a message delivered to the
		// wrong side would show in the comparison.
		guest.transport.broadcast(numbered(1000 + n));
	}
	ASSERT_TRUE(wait_until(pump, [&] {
		return guest.record.heard.size() == COUNT && rh.heard.size() == COUNT + 1;
	}));
	EXPECT_EQ(rh.heard[0].peer, 1);
	EXPECT_EQ(rh.heard[0].msg, sent);
	const ParsedMessage parsed = NetProtocol::parse(rh.heard[0].msg);
	EXPECT_TRUE(parsed.ok);
	EXPECT_EQ(parsed.data["action"], action);
	EXPECT_EQ(numbers_heard(guest.record), count_up(1, COUNT));
	EXPECT_EQ(guest.record.heard[0].peer, NetTransport::HOST_PEER);
	// The first message carries no number and would read as -1, so it is cut off. The 200 that
	// remain go into a fresh recorder because numbers_heard() takes one.
	std::vector<Recorder::Heard> rest(rh.heard.begin() + 1, rh.heard.end());
	Recorder tail;
	tail.heard = rest;
	EXPECT_EQ(numbers_heard(tail), count_up(1001, 1000 + COUNT));
}

TEST_F(ENetTable, GuestsAreNumberedInJoiningOrderAndNumbersAreNeverReused) {
	connect_guest();
	Guest& second = connect_guest();
	connect_guest();
	EXPECT_EQ(rh.joined, (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(host->peers(), (std::vector<int>{1, 2, 3}));

	second.transport.close();
	EXPECT_EQ(second.transport.status(), Status::CLOSED);
	// The host learns of the closing only from the network, so the pump has to run before its list
	// of peers can shrink.
	ASSERT_TRUE(wait_until(pump, [&] { return !rh.left.empty(); }));
	EXPECT_EQ(rh.left[0].peer, 2);
	EXPECT_EQ(rh.left[0].reason, Reason::CLEAN);
	// A guest that closes reports nothing to its own owner.
	EXPECT_TRUE(second.record.left.empty());
	EXPECT_EQ(host->peers(), (std::vector<int>{1, 3}));

	connect_guest();
	// The recorder keeps the whole history, so 2 is still here, while peers() on the next line
	// lists only those connected now.
	EXPECT_EQ(rh.joined, (std::vector<int>{1, 2, 3, 4}));
	EXPECT_EQ(host->peers(), (std::vector<int>{1, 3, 4}));
}

TEST_F(ENetTable, BroadcastReachesEveryGuestOnce) {
	Guest& a = connect_guest();
	Guest& b = connect_guest();
	host->broadcast(numbered(1));
	host->send(2, numbered(2));
	// No guest has number 9, so this must reach nobody.
	host->send(9, numbered(9));
	ASSERT_TRUE(wait_until(pump, [&] { return a.record.heard.size() == 1 && b.record.heard.size() == 2; }));
	// The wait above ends as soon as the counts match. Twenty more ticks give a duplicate or
	// misdirected message time to turn up before the exact comparison.
	test::run_ticks(pump, 20);
	EXPECT_EQ(numbers_heard(a.record), std::vector<int>{1});
	EXPECT_EQ(numbers_heard(b.record), (std::vector<int>{1, 2}));
}

TEST_F(ENetTable, TurningAGuestAwayLetsItsRefusalArriveFirst) {
	Guest& guest = connect_guest();
	host->send(1, NetProtocol::envelope(NetProtocol::KICK, {{"reason", "lobby.room_full"}}));
	host->disconnect_peer(1);
	// Reported once, at once, and forgotten.
	ASSERT_EQ(rh.left.size(), 1u);
	// The pump has not run since disconnect_peer(), so this report came from within the call and
	// not from an ENet event.
	EXPECT_EQ(rh.left[0].peer, 1);
	EXPECT_EQ(rh.left[0].reason, Reason::CLEAN);
	EXPECT_TRUE(host->peers().empty());
	// Peer 1 is already forgotten and peer 7 never existed; neither call may report a departure.
	host->disconnect_peer(1);
	host->disconnect_peer(7);
	EXPECT_EQ(rh.left.size(), 1u);

	ASSERT_TRUE(wait_until(pump, [&] { return !guest.record.left.empty(); }));
	// The log merges joins, messages and departures into one sequence. The separate lists could
	// not show that the refusal came before the departure.
	EXPECT_EQ(guest.record.log, (std::vector<std::string>{"joined 0", "message 0", "left 0"}));
	EXPECT_EQ(guest.record.heard[0].msg["t"], "kick");
	EXPECT_EQ(guest.record.left[0].reason, Reason::CLEAN);
	EXPECT_EQ(guest.transport.status(), Status::CLOSED);
	EXPECT_TRUE(guest.transport.peers().empty());
	// ENet's own report of the disconnection that follows brings no second departure.
	test::run_ticks(pump, 50);
	EXPECT_EQ(rh.left.size(), 1u);
	EXPECT_EQ(guest.record.left.size(), 1u);
	// A guest cannot turn anybody away.
	Guest& other = connect_guest();
	other.transport.disconnect_peer(NetTransport::HOST_PEER);
	EXPECT_TRUE(other.is_up());
}

TEST_F(ENetTable, ClosingTheHostIsSeenByItsGuests) {
	Guest& guest = connect_guest();
	host->close();
	EXPECT_EQ(host->status(), Status::CLOSED);
	EXPECT_TRUE(host->peers().empty());
	// The host's owner hears of no departures.
	EXPECT_TRUE(rh.left.empty());
	// Closing ends the listening but not the role: is_host() still answers true.
	EXPECT_TRUE(host->is_host());
	ASSERT_TRUE(wait_until(pump, [&] { return !guest.record.left.empty(); }));
	EXPECT_EQ(guest.record.left[0].peer, NetTransport::HOST_PEER);
	EXPECT_EQ(guest.record.left[0].reason, Reason::CLEAN);
	EXPECT_EQ(guest.transport.status(), Status::CLOSED);
	// Polling and sending after the close do nothing.
	host->poll(1.0);
	host->broadcast(numbered(1));
	guest.transport.send(0, numbered(2));
	// The guest is already closed by the host's departure, so this checks that closing again is
	// harmless.
	guest.transport.close();
	EXPECT_TRUE(rh.heard.empty());
}

TEST_F(ENetTable, AGoodbyeSentJustBeforeClosingArrives) {
	Guest& guest = connect_guest();
	// No pump tick separates the send from the close, so the message is still on its way when
	// close() is called.
	guest.transport.send(NetTransport::HOST_PEER, NetProtocol::envelope(NetProtocol::BYE, {{"reason", "left"}}));
	guest.transport.close();
	ASSERT_TRUE(wait_until(pump, [&] { return !rh.heard.empty(); }));
	EXPECT_EQ(rh.heard[0].msg["t"], "bye");
}

// A bare ENet endpoint that can send any bytes at all.
class RawPeer {
public:
	explicit RawPeer(int port) {
		// A null address makes a client endpoint that does not listen. It has room for one peer,
		// and the two zeros leave bandwidth unlimited.
		_host = enet_host_create(nullptr, 1, ENetTransport::CHANNELS, 0, 0);
		ENetAddress address{};
		enet_address_set_host_ip(&address, LOOPBACK);
		address.port = static_cast<enet_uint16>(port);
		// This only starts the handshake; service() must run on both ends before the peer is up.
		_peer = _host != nullptr ? enet_host_connect(_host, &address, ENetTransport::CHANNELS, 0) : nullptr;
	}
	~RawPeer() {
		// The peer belongs to the host and is freed with it, so it needs no release of its own.
		if (_host != nullptr) {
			enet_host_destroy(_host);
		}
	}
	RawPeer(const RawPeer&) = delete;
	RawPeer& operator=(const RawPeer&) = delete;

	void service() {
		ENetEvent event{};
		// A timeout of 0 makes the call return at once, so the loop handles what is waiting and
		// never blocks the event loop. Both no event (0) and an error (negative) end it.
		while (_host != nullptr && enet_host_service(_host, &event, 0) > 0) {
			if (event.type == ENET_EVENT_TYPE_CONNECT) {
				_up = true;
			} else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
				// A received packet belongs to the receiver and would leak if not destroyed here.
				enet_packet_destroy(event.packet);
			}
		}
	}
	bool is_up() const { return _up; }
	// Call this only once is_up() holds, since ENet refuses to send to a peer that is not
	// connected. The packet is queued here and leaves during a later service().
	void send(const std::string& bytes) {
		ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
		enet_peer_send(_peer, ENetTransport::CHANNEL, packet);
	}

private:
	ENetHost* _host = nullptr;
	ENetPeer* _peer = nullptr;
	bool _up = false;
};

TEST_F(ENetTable, UnreadablePacketsAreDroppedWithAWarning) {
	RawPeer raw(host->bound_port());
	// The pump keeps a reference to the local raw peer, so it must not tick after this test body
	// has returned.
	pump.also([&] { raw.service(); });
	ASSERT_TRUE(wait_until(pump, [&] { return raw.is_up() && !rh.joined.empty(); }));
	testing::internal::CaptureStderr();
	raw.send("this is not json");
	// Valid JSON, but an array and not an object; the string on the next line is refused for the
	// same reason.
	raw.send("[1,2,3]");
	raw.send("\"text\"");
	// The byte 0xff never occurs in valid UTF-8, so this fails although its shape is that of an
	// object.
	raw.send(std::string("{\"a\":\"\xff\"}"));
	// Arrays nested 100000 deep, which could exhaust the stack of a reader that recurses once per
	// level.
	raw.send(std::string(100000, '[') + std::string(100000, ']'));
	// Reliable packets on one channel arrive in order, so once this one is heard the five before
	// it have been dealt with.
	raw.send(R"({"v":1,"t":"ping","id":0,"tok":"","d":{"n":7}})");
	// The result is kept and asserted only after the capture has ended; a failing ASSERT here
	// would return with stderr still captured.
	const bool arrived = wait_until(pump, [&] { return !rh.heard.empty(); });
	const std::string warnings = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(arrived);
	// Only the object came through, and the connection stayed.
	EXPECT_EQ(rh.heard.size(), 1u);
	EXPECT_EQ(numbers_heard(rh), std::vector<int>{7});
	EXPECT_EQ(host->peers(), std::vector<int>{1});
	EXPECT_TRUE(rh.left.empty());
	const std::string line = "[net] unreadable packet from peer 1\n";
	std::size_t count = 0;
	for (auto at = warnings.find(line); at != std::string::npos; at = warnings.find(line, at + 1)) {
		++count;
	}
	EXPECT_EQ(count, 5u) << warnings;
}

TEST(ENetTransport, AConnectionThatNeverComesUpTimesOutAfterTenPolledSeconds) {
	test::app();
	// A socket that hears the connection requests and never answers them.
	QUdpSocket silent;
	ASSERT_TRUE(silent.bind(QHostAddress(QString(LOOPBACK)), 0));
	ENetTransport guest;
	Recorder record;
	record.watch(guest);
	ASSERT_TRUE(guest.join(LOOPBACK, silent.localPort()).ok());
	// Time comes from the argument, so no real seconds pass. The steps 4, 4 and 2 add up to
	// exactly 10 in binary floating point, and the later 0.25 brings the total to 10.25, past the
	// limit.
	guest.poll(4.0);
	guest.poll(4.0);
	guest.poll(2.0);
	// Exactly ten seconds is not past the limit.
	EXPECT_EQ(guest.status(), Status::CONNECTING);
	EXPECT_TRUE(record.left.empty());
	guest.poll(0.25);
	EXPECT_EQ(guest.status(), Status::FAILED);
	ASSERT_EQ(record.left.size(), 1u);
	EXPECT_EQ(record.left[0].peer, NetTransport::HOST_PEER);
	EXPECT_EQ(record.left[0].reason, Reason::TIMEOUT);
	// The transport passes through CLOSED on its way to FAILED, and both changes are reported.
	EXPECT_EQ(record.statuses, (std::vector<Status>{Status::CONNECTING, Status::CLOSED, Status::FAILED}));
	EXPECT_TRUE(guest.peers().empty());
	guest.poll(20.0);
	EXPECT_EQ(record.left.size(), 1u);
}

TEST(ENetTransport, OpeningFailuresAreReturned) {
	test::app();
	auto first = listening_host();
	ENetTransport second;
	second.set_bind_address(LOOPBACK);
	// The first host still holds this port on the same address, so the system refuses the second
	// bind.
	const NetResult taken = second.host(first->bound_port(), 4);
	EXPECT_EQ(taken.error, NetError::NETWORK);
	EXPECT_EQ(second.status(), Status::FAILED);
	EXPECT_EQ(second.bound_port(), 0);

	ENetTransport bad_address;
	bad_address.set_bind_address("not an address");
	EXPECT_EQ(bad_address.host(0, 4).error, NetError::INVALID_DATA);
	EXPECT_EQ(bad_address.status(), Status::FAILED);

	ENetTransport out_of_range;
	out_of_range.set_bind_address(LOOPBACK);
	// Ports end at 65535. Cut down to 16 bits, 70000 would become 4464 and open the wrong port
	// without an error.
	EXPECT_FALSE(out_of_range.host(70000, 4).ok());

	ENetTransport nowhere;
	EXPECT_EQ(nowhere.join("", 45998).error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(nowhere.status(), Status::FAILED);
	EXPECT_TRUE(nowhere.peers().empty());
	nowhere.poll(1.0);
	nowhere.send(0, numbered(1));
	nowhere.close();
}

TEST(ENetTransport, AddressesAreRankedForTheLocalNetwork) {
	const std::vector<std::string> given = {"172.17.0.2", "127.0.0.1", "10.0.0.5", "fe80::1", "169.254.3.3",
	                                        "100.64.1.1", "192.168.1.20", "::1", "10.8.0.1", "192.168.0.3"};
	const std::vector<std::string> expected = {"192.168.1.20", "192.168.0.3", "10.0.0.5", "10.8.0.1", "100.64.1.1",
	                                           "172.17.0.2"};
	EXPECT_EQ(ENetTransport::rank_addresses(given), expected);
	EXPECT_TRUE(ENetTransport::rank_addresses({}).empty());

	// These are the real addresses of the machine running the test; with none, the loop checks
	// nothing.
	for (const std::string& address : ENetTransport::local_addresses()) {
		EXPECT_NE(address.rfind("127.", 0), 0u) << address;
		EXPECT_NE(address.rfind("169.254.", 0), 0u) << address;
		EXPECT_EQ(address.find(':'), std::string::npos) << address;
	}
}

// Forwards datagrams between one host and one guest, dropping and holding back a share of them as
// a seeded generator decides, datagram by datagram, so a run always loses the same ones.
class LossyRelay : public QObject {
public:
	static constexpr int DROP_PERCENT = 15;
	static constexpr int DELAY_PERCENT = 15;
	// A held datagram goes out this many relay ticks later, behind others sent meanwhile.
	static constexpr int MAX_DELAY_TICKS = 4;
	static constexpr int TICK_MS = 2;

	LossyRelay(quint16 host_port, std::int64_t seed) : _host_port(host_port), _rng(seed) {
		_socket.bind(QHostAddress(QString(LOOPBACK)), 0);
		// Connecting by member function pointer works without Q_OBJECT, so this class needs no moc
		// step.
		connect(&_socket, &QUdpSocket::readyRead, this, &LossyRelay::_read);
		connect(&_ticker, &QTimer::timeout, this, &LossyRelay::_tick);
		// The relay runs on the Qt event loop and not from the pump, so it forwards only while a
		// wait is running that loop.
		_ticker.start(TICK_MS);
	}

	quint16 port() const { return _socket.localPort(); }
	int dropped = 0;
	int delayed = 0;
	int forwarded = 0;

private:
	struct Held {
		int due;
		QByteArray data;
		quint16 to;
	};

	void _read() {
		// Qt does not signal readyRead again for datagrams left unread, so each call must empty
		// the socket.
		while (_socket.hasPendingDatagrams()) {
			const QNetworkDatagram datagram = _socket.receiveDatagram();
			const quint16 from = static_cast<quint16>(datagram.senderPort());
			quint16 to = _host_port;
			// Direction is told from the sender's port. Any sender but the host is taken for the
			// guest and its port remembered, which is why the relay serves only one guest.
			if (from == _host_port) {
				to = _guest_port;
			} else {
				_guest_port = from;
			}
			// The host spoke before any guest was heard, so there is nowhere to forward to.
			// Skipping before the roll leaves the random sequence untouched.
			if (to == 0) {
				continue;
			}
			// One roll decides: 0 to 14 drops, 15 to 29 holds back, 30 to 99 forwards at once.
			const std::int64_t roll = _rng.range(0, 99);
			if (roll < DROP_PERCENT) {
				++dropped;
			} else if (roll < DROP_PERCENT + DELAY_PERCENT) {
				++delayed;
				// Held at tick 10 with a draw of 3, a datagram is due at tick 13. The draw starts
				// at 1, so it waits for at least the next tick.
				_held.push_back({_now + static_cast<int>(_rng.range(1, MAX_DELAY_TICKS)), datagram.data(), to});
			} else {
				_send(datagram.data(), to);
			}
		}
	}

	void _tick() {
		++_now;
		for (auto it = _held.begin(); it != _held.end();) {
			if (it->due <= _now) {
				_send(it->data, it->to);
				// Erasing invalidates the iterator, so the loop goes on from the one erase()
				// returns.
				it = _held.erase(it);
			} else {
				++it;
			}
		}
	}

	void _send(const QByteArray& data, quint16 to) {
		++forwarded;
		_socket.writeDatagram(data, QHostAddress(QString(LOOPBACK)), to);
	}

	QUdpSocket _socket;
	QTimer _ticker;
	quint16 _host_port;
	// 0 means that no guest has been heard yet.
	quint16 _guest_port = 0;
	Rng _rng;
	int _now = 0;
	std::deque<Held> _held;
};

TEST(ENetTransport, ReliableMessagesSurviveALossyReorderingLink) {
	test::app();
	auto host = listening_host();
	Recorder rh;
	rh.watch(*host);
	LossyRelay relay(static_cast<quint16>(host->bound_port()), 20240611);
	Guest guest;
	Pump pump{host.get(), &guest.transport};
	// The guest joins the relay's port, not the host's, so its traffic in both directions passes
	// through the relay.
	ASSERT_TRUE(guest.join(relay.port()));
	ASSERT_TRUE(wait_until(pump, [&] { return guest.is_up() && !rh.joined.empty(); }));

	constexpr int COUNT = 60;
	for (int n = 1; n <= COUNT; ++n) {
		guest.transport.send(NetTransport::HOST_PEER, numbered(n));
		host->send(1, numbered(500 + n));
	}
	ASSERT_TRUE(wait_until(pump, [&] {
		// At least, not exactly, so that a duplicate cannot make the wait run to its guard; the
		// exact comparisons below would catch it.
		return rh.heard.size() >= COUNT && guest.record.heard.size() >= COUNT;
	})) << "host heard " << rh.heard.size() << ", guest heard " << guest.record.heard.size();
	test::run_ticks(pump, 20);
	EXPECT_EQ(numbers_heard(rh), count_up(1, COUNT));
	EXPECT_EQ(numbers_heard(guest.record), count_up(501, 500 + COUNT));
	EXPECT_TRUE(rh.left.empty());
	EXPECT_TRUE(guest.record.left.empty());
	// The relay really did lose and reorder traffic.
	EXPECT_GT(relay.dropped, 0);
	EXPECT_GT(relay.delayed, 0);
}

}  // namespace
}  // namespace kadi
