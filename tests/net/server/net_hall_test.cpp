// The hall against the stand-in: people counted in the chat room, tables announced, repeated,
// withdrawn and gone stale, hall messages that cannot be read, and the presence probe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/nakama/nakama_protocol.h"
#include "net/net_hall.h"
#include "net/presence_probe.h"
#include "net/server/server_test_support.h"
#include "platform/clock.h"

namespace kadi::test {
namespace {

using Names = std::vector<std::string>;

// One person in the hall with a socket (and an account) of their own.
struct Member {
	std::string name;
	nakama::Session session;
	// Both pointers are raw: socket and hall are created with the fixture's owner, and Member
	// never deletes them.
	nakama::NakamaSocket* socket = nullptr;
	NetHall* hall = nullptr;
	// Counts every changed signal since arrive(), including those raised while entering, so tests
	// compare against a saved value.
	int changes = 0;
	std::vector<std::pair<std::string, std::string>> shared;
	std::vector<std::string> failures;
};

class NetHallTest : public ServerTest {
protected:
	void SetUp() override {
		ServerTest::SetUp();
		// The base SetUp has to run first, since the client takes the key, host and port from the
		// server.
		client = std::make_unique<nakama::NakamaClient>(server.server_key(), server.host(), server.port(), "http",
		                                                SERVER_TIMEOUT);
	}

	// A signed-in member with an open socket and a hall, inside it unless enter is false.
	Member& arrive(const std::string& name, bool enter = true) {
		// Held on the heap so the address stays good when the members vector grows: the lambdas
		// below capture it and callers keep the returned reference across later arrivals.
		auto m = std::make_unique<Member>();
		m->name = name;
		// The device id comes from the name, "bob" giving "device-bob-0000", so different names
		// sign in as different accounts.
		const auto signed_in = run(client->authenticate_device("device-" + name + "-0000", true, name));
		// EXPECT rather than ASSERT throughout, because ASSERT can only be used in functions
		// returning void and this one returns a reference.
		EXPECT_TRUE(signed_in && signed_in->ok());
		if (signed_in) {
			m->session = signed_in->value;
		}
		m->socket = client->create_socket(&owner);
		const auto opened = run(m->socket->open(m->session));
		EXPECT_TRUE(opened && opened->ok());
		m->hall = new NetHall(&owner);
		Member* p = m.get();
		// Connected before entering, so signals raised during enter() are recorded too. The first
		// test relies on this when it expects one change right after arriving.
		QObject::connect(m->hall, &NetHall::changed, &owner, [p] { ++p->changes; });
		QObject::connect(m->hall, &NetHall::table_shared, &owner,
		                 [p](const std::string& code, const std::string& from) { p->shared.emplace_back(code, from); });
		QObject::connect(m->hall, &NetHall::failed, &owner, [p](const std::string& reason) { p->failures.push_back(reason); });
		if (enter) {
			const auto entered = run(m->hall->enter(m->socket));
			EXPECT_TRUE(entered && entered->ok()) << (entered ? entered->detail : "");
		}
		members.push_back(std::move(m));
		return *members.back();
	}

	// The channel id of the hall, as a plain socket that joins it sees it.
	std::string join_plainly(Member& m) {
		// Joins through the socket, not through NetHall, so that a test can then write any text it
		// likes to the room.
		const auto channel = run(m.socket->join_chat(std::string(NetHall::HALL_ROOM), NetHall::CHANNEL_ROOM));
		EXPECT_TRUE(channel && channel->ok());
		return channel ? channel->value.id : std::string();
	}

	// Every "table_open" or "table_closed" the members have written, parsed.
	std::vector<Json> hall_writes(std::string_view type) const {
		// Reads what the server received from all sockets, not what was delivered, so it shows
		// whether something was sent at all.
		std::vector<Json> out;
		for (const auto& envelope : server.socket_envelopes()) {
			// Envelopes of other kinds, such as joins and pings, have no object under this key and
			// are skipped.
			const Json& body = member(envelope, nakama::MSG_CHANNEL_MESSAGE_SEND);
			if (!body.is_object()) {
				continue;
			}
			// The content is JSON held as a string inside the envelope, so it needs a second
			// parse. Content that does not parse is passed over.
			const auto content = parse_json(json_string(member(body, nakama::KEY_CONTENT)));
			if (content && member(*content, net_keys::TYPE) == type) {
				out.push_back(*content);
			}
		}
		return out;
	}

	// A round trip on the member's socket: what the server sent it before has arrived.
	void settle(Member& m) {
		// Messages on one socket keep their order, so the pong also shows that the server has
		// handled what this member wrote earlier. Tests need that before counting writes or
		// checking that something did not happen.
		const auto pong = run(m.socket->ping());
		ASSERT_TRUE(pong && pong->ok());
	}

	std::unique_ptr<nakama::NakamaClient> client;
	std::vector<std::unique_ptr<Member>> members;
};

TEST_F(NetHallTest, CountsEveryoneAndNamesTheEarliestOthers) {
	Member& dave = arrive("dave");
	EXPECT_TRUE(dave.hall->inside());
	// The population includes the member herself, while names() leaves her out: alone in the hall,
	// dave sees 1 person and no names.
	EXPECT_EQ(dave.hall->population(), 1);
	EXPECT_TRUE(dave.hall->names().empty());
	EXPECT_EQ(dave.changes, 1);
	arrive("bob");
	arrive("alice");
	Member& carol = arrive("carol");
	Member& erin = arrive("erin");
	// Those already inside learn of arrivals by message, so dave has to wait. Erin came last and
	// knows all five as soon as she has entered.
	ASSERT_TRUE(wait_until([&] { return dave.hall->population() == 5; }));
	EXPECT_EQ(erin.hall->population(), 5);
	EXPECT_EQ(dave.hall->names(), (Names{"alice", "bob", "carol", "erin"}));
	// Erin found them in the order they came: dave, bob, alice, carol. The first three, sorted.
	EXPECT_EQ(erin.hall->names(3), (Names{"alice", "bob", "dave"}));
	EXPECT_EQ(erin.hall->names(), (Names{"alice", "bob", "carol", "dave"}));

	const int before = dave.changes;
	// Leaving takes effect locally at once, so carol is checked without waiting. The others hear
	// of it through the server.
	carol.hall->leave();
	EXPECT_FALSE(carol.hall->inside());
	EXPECT_EQ(carol.hall->population(), 0);
	ASSERT_TRUE(wait_until([&] { return dave.hall->population() == 4 && erin.hall->population() == 4; }));
	EXPECT_GT(dave.changes, before);
	EXPECT_EQ(dave.hall->names(), (Names{"alice", "bob", "erin"}));
}

TEST_F(NetHallTest, AnnouncedTablesAreListedByOthersButNotByTheirAnnouncer) {
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	alice.hall->announce_table("ABCDE", "alice", 2, 4, false);
	ASSERT_TRUE(wait_until([&] { return bob.hall->tables().has("ABCDE"); }));
	EXPECT_EQ(bob.hall->tables().best_table(), "ABCDE");
	const Json entry = bob.hall->tables().open_tables().at(0);
	EXPECT_EQ(entry[net_keys::HOST], "alice");
	EXPECT_EQ(entry[net_keys::SEATS], 2);
	EXPECT_EQ(entry[net_keys::MAX], 4);
	// Alice's own announcement came back to her too, and was ignored.
	settle(alice);
	// An absence cannot be waited for. Without the round trip this could pass merely because her
	// message had not come back yet.
	EXPECT_FALSE(alice.hall->tables().has("ABCDE"));

	// On the wire: an envelope with an empty token and id 0.
	const auto writes = hall_writes(NetProtocol::TABLE_OPEN);
	// ASSERT, because the lines below index the first write.
	ASSERT_EQ(writes.size(), 1u);
	EXPECT_EQ(writes[0][net_keys::VERSION], NetProtocol::VERSION);
	EXPECT_EQ(writes[0][net_keys::ID], 0);
	EXPECT_EQ(writes[0][net_keys::TOKEN_FIELD], "");
	EXPECT_EQ(writes[0][net_keys::DATA],
	          (Json{{"code", "ABCDE"}, {"host", "alice"}, {"seats", 2}, {"max", 4}, {"playing", false}}));
}

TEST_F(NetHallTest, AnnouncementsRepeatEveryPeriodUntilWithdrawn) {
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	alice.hall->announce_table("ABCDE", "alice", 1, 4, false);
	// poll() is told how many seconds have passed, so no real time is spent. The first
	// announcement went out at once; half a second short of the period adds nothing, and the next
	// 0.5 completes the period and brings the second write.
	alice.hall->poll(NetProtocol::ANNOUNCE_SECONDS - 0.5);
	settle(alice);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_OPEN).size(), 1u);
	alice.hall->poll(0.5);
	settle(alice);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_OPEN).size(), 2u);

	// A newer count replaces the old one.
	alice.hall->announce_table("ABCDE", "alice", 3, 4, false);
	// No poll is needed here: announcing the same code again sends the new count at once. The
	// empty check guards the index after it.
	ASSERT_TRUE(wait_until([&] {
		const Json open = bob.hall->tables().open_tables();
		return !open.empty() && open[0][net_keys::SEATS] == 3;
	}));
	EXPECT_EQ(bob.hall->tables().count(), 1);

	alice.hall->close_table("ABCDE");
	EXPECT_TRUE(alice.hall->announcing().empty());
	ASSERT_TRUE(wait_until([&] { return !bob.hall->tables().has("ABCDE"); }));
	// Counted after closing, so two further periods of polling must leave the number as it is.
	const std::size_t sent = hall_writes(NetProtocol::TABLE_OPEN).size();
	alice.hall->poll(2 * NetProtocol::ANNOUNCE_SECONDS);
	settle(alice);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_OPEN).size(), sent);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_CLOSED).size(), 1u);
}

TEST_F(NetHallTest, TablesWhoseAnnouncementsStopGoStale) {
	ManualClock clock;
	// Installed before anyone arrives, so that the time bob notes for the table comes from this
	// clock.
	ScopedClockSource use_clock(clock);
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	alice.hall->announce_table("ABCDE", "alice", 1, 4, false);
	ASSERT_TRUE(wait_until([&] { return bob.hall->tables().has("ABCDE"); }));
	const int before = bob.changes;

	// The clock counts milliseconds. An entry exactly STALE_SECONDS old is still kept, and a check
	// that removes nothing raises no change.
	clock.advance(static_cast<std::int64_t>(TableRegistry::STALE_SECONDS * 1000));
	bob.hall->poll(NetHall::EXPIRE_PERIOD);
	EXPECT_TRUE(bob.hall->tables().has("ABCDE"));
	EXPECT_EQ(bob.changes, before);

	clock.advance(1000);
	// Age is read from the clock, but when to check is decided by polled time. The entry is now a
	// second too old, yet it goes only when the two halves add up to EXPIRE_PERIOD.
	bob.hall->poll(NetHall::EXPIRE_PERIOD / 2);
	EXPECT_TRUE(bob.hall->tables().has("ABCDE"));  // not a whole second of polled time yet
	bob.hall->poll(NetHall::EXPIRE_PERIOD / 2);
	EXPECT_FALSE(bob.hall->tables().has("ABCDE"));
	EXPECT_EQ(bob.changes, before + 1);
}

TEST_F(NetHallTest, OnlyItsAnnouncerReplacesOrClosesATable) {
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	Member& mallory = arrive("mallory");
	alice.hall->announce_table("ABCDE", "alice", 2, 4, false);
	ASSERT_TRUE(wait_until([&] { return bob.hall->tables().has("ABCDE"); }));

	mallory.hall->close_table("ABCDE");
	mallory.hall->announce_table("ABCDE", "mallory", 4, 4, true);
	// An invitation to someone else's table is still passed on, without touching the entry.
	mallory.hall->share_table("ABCDE", "mallory");
	// The invitation was sent last on mallory's socket, so once bob has it, anything her two
	// earlier calls sent has reached him as well.
	ASSERT_TRUE(wait_until([&] { return !bob.shared.empty(); }));
	EXPECT_EQ(bob.shared, (std::vector<std::pair<std::string, std::string>>{{"ABCDE", "mallory"}}));
	ASSERT_TRUE(bob.hall->tables().has("ABCDE"));
	const Json entry = bob.hall->tables().open_tables().at(0);
	EXPECT_EQ(entry[net_keys::HOST], "alice");
	EXPECT_EQ(entry[net_keys::SEATS], 2);

	alice.hall->close_table("ABCDE");
	ASSERT_TRUE(wait_until([&] { return !bob.hall->tables().has("ABCDE"); }));
}

TEST_F(NetHallTest, ASharedTableIsReportedAndListed) {
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	alice.hall->share_table("QRSTV", "alice");
	ASSERT_TRUE(wait_until([&] { return !bob.shared.empty(); }));
	EXPECT_EQ(bob.shared, (std::vector<std::pair<std::string, std::string>>{{"QRSTV", "alice"}}));
	// share_table() is given no seat counts; the entry is listed with 1 of 4 seats taken.
	const Json entry = bob.hall->tables().open_tables().at(0);
	EXPECT_EQ(entry[net_keys::SEATS], 1);
	EXPECT_EQ(entry[net_keys::MAX], 4);
	// Shared once: it is not repeated.
	alice.hall->poll(2 * NetProtocol::ANNOUNCE_SECONDS);
	settle(alice);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_OPEN).size(), 1u);
	const Json data = hall_writes(NetProtocol::TABLE_OPEN)[0][net_keys::DATA];
	EXPECT_EQ(data[net_keys::SHARED], true);
}

TEST_F(NetHallTest, HallMessagesThatCannotBeReadAreIgnored) {
	Member& bob = arrive("bob");
	Member& writer = arrive("writer", false);
	const std::string channel = join_plainly(writer);
	const auto write = [&](const std::string& content) {
		// Waiting for each acknowledgement keeps the writes in order and shows that the server
		// accepted the text, so any refusal is the hall's own.
		const auto ack = run(writer.socket->write_chat_message(channel, content));
		EXPECT_TRUE(ack && ack->ok()) << content;
	};
	write(R"({"v":1})");
	write(R"({"v":2,"t":"table_open","id":0,"tok":"","d":{"code":"AAAAA"}})");
	write(R"({"v":1,"t":"no_such_type","id":0,"tok":"","d":{"code":"BBBBB"}})");
	write(R"({"v":1,"t":"table_open","id":0,"tok":"","d":"AAAAA"})");
	write(R"({"v":1,"t":"table_open","id":0,"tok":"","d":{"code":12345}})");
	write(R"({"v":1,"t":"hello","id":0,"tok":"","d":{"code":"CCCCC"}})");
	write(R"({"hello":[1,2,{"deep":[[[[]]]]}]})");
	// The one readable message goes last: when GOOD1 is listed, those before it have been dealt
	// with, and a count of 1 proves they left nothing behind.
	write(R"({"v":1,"t":"table_open","id":0,"tok":"","d":{"code":"GOOD1","seats":"many","max":-3}})");
	ASSERT_TRUE(wait_until([&] { return bob.hall->tables().has("GOOD1"); }));
	EXPECT_EQ(bob.hall->tables().count(), 1);
	// "many" reads as no seat taken, and a table has at least one seat: open.
	EXPECT_EQ(bob.hall->tables().open_count(), 1);
	// The writer counts as a person through the plain join, even without entering through a hall.
	EXPECT_EQ(bob.hall->population(), 2);
}

TEST_F(NetHallTest, EnteringFailsWithItsReason) {
	Member& nobody = arrive("nobody", false);
	const auto no_socket = run(nobody.hall->enter(nullptr));
	EXPECT_EQ(no_socket->error, NetError::UNAVAILABLE);
	EXPECT_EQ(nobody.failures, (Names{"net.no_socket"}));

	// The server refuses a room without a name.
	const auto refused = run(nobody.hall->enter(nobody.socket, ""));
	EXPECT_EQ(refused->error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(nobody.failures, (Names{"net.no_socket", "net.no_hall"}));
	EXPECT_FALSE(nobody.hall->inside());

	// Set only now, because arriving needs a working socket.
	server.set_socket_failure(StandInFailure::DROP_CONNECTION);
	const auto dropped = run(nobody.hall->enter(nobody.socket));
	EXPECT_EQ(dropped->error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(nobody.failures.back(), "net.no_hall");
	EXPECT_FALSE(nobody.hall->inside());
	EXPECT_EQ(nobody.hall->population(), 0);
}

TEST_F(NetHallTest, LeavingForgetsPeopleAndTables) {
	Member& alice = arrive("alice");
	Member& bob = arrive("bob");
	alice.hall->announce_table("ABCDE", "alice", 1, 4, false);
	ASSERT_TRUE(wait_until([&] { return bob.hall->tables().has("ABCDE"); }));
	bob.hall->leave();
	EXPECT_EQ(bob.hall->tables().count(), 0);
	EXPECT_EQ(bob.hall->population(), 0);
	ASSERT_TRUE(wait_until([&] { return alice.hall->population() == 1; }));
	// Announcements go on reaching the room, but not a member who left it.
	alice.hall->poll(NetProtocol::ANNOUNCE_SECONDS);
	settle(alice);
	// Alice settles first so that the server has handled her repeat, then bob, so that anything
	// passed on to him would have arrived.
	settle(bob);
	EXPECT_EQ(bob.hall->tables().count(), 0);
	// Outside, announcing sends nothing.
	const std::size_t sent = hall_writes(NetProtocol::TABLE_OPEN).size();
	bob.hall->announce_table("ZZZZZ", "bob", 1, 4, false);
	settle(bob);
	EXPECT_EQ(hall_writes(NetProtocol::TABLE_OPEN).size(), sent);
}

// The probe signs in through the account, like the transport.
class PresenceProbeTest : public NetHallTest {
protected:
	struct Count {
		int people;
		int tables;
		// Needed by EXPECT_EQ and by the comparisons inside wait_until.
		bool operator==(const Count&) const = default;
	};

	// Call before start(), since the first count is reported while starting.
	void watch(PresenceProbe& probe) {
		QObject::connect(&probe, &PresenceProbe::counted, &owner,
		                 [this](int people, int tables) { counts.push_back(Count{people, tables}); });
	}

	std::vector<Count> counts;
};

TEST_F(PresenceProbeTest, ReportsPeopleAndOpenTablesWhileOpen) {
	PresenceProbe probe(Account::server_access());
	watch(probe);
	// A value here means only that start() finished in time, not that it succeeded; is_open()
	// tells that.
	ASSERT_TRUE(run(completed(probe.start("me"))).has_value());
	EXPECT_TRUE(probe.is_open());
	ASSERT_EQ(counts.size(), 1u);
	// The probe is itself a person in the hall, hence 1 with nobody else there.
	EXPECT_EQ(counts.back(), (Count{1, 0}));

	Member& alice = arrive("alice");
	ASSERT_TRUE(wait_until([&] { return counts.back() == Count{2, 0}; }));
	alice.hall->announce_table("ABCDE", "alice", 1, 4, false);
	ASSERT_TRUE(wait_until([&] { return counts.back() == Count{2, 1}; }));
	// A playing table is counted by the registry but not as open.
	alice.hall->announce_table("ABCDE", "alice", 2, 4, true);
	ASSERT_TRUE(wait_until([&] { return counts.back() == Count{2, 0}; }));

	probe.stop();
	EXPECT_FALSE(probe.is_open());
	EXPECT_EQ(probe.hall(), nullptr);
	// Stopping also takes the probe out of the room on the server, leaving alice alone.
	ASSERT_TRUE(wait_until([&] { return alice.hall->population() == 1; }));
	const std::size_t seen = counts.size();
	alice.hall->announce_table("FGHJK", "alice", 1, 4, false);
	settle(alice);
	EXPECT_EQ(counts.size(), seen);

	// And it may start again.
	ASSERT_TRUE(run(completed(probe.start("me"))).has_value());
	// Alice and the probe make 2. The tables are 0 although alice announces some, because a new
	// start knows only what is announced after it enters.
	EXPECT_EQ(counts.back(), (Count{2, 0}));
}

TEST_F(PresenceProbeTest, AFailingStartReportsNothing) {
	server.set_failure(StandInFailure::REFUSE);
	PresenceProbe probe(Account::server_access());
	watch(probe);
	ASSERT_TRUE(run(completed(probe.start("me"))).has_value());
	EXPECT_FALSE(probe.is_open());
	EXPECT_TRUE(counts.empty());
	server.set_failure(StandInFailure::NONE);

	// The socket opens but the hall refuses it.
	server.set_socket_failure(StandInFailure::DROP_CONNECTION);
	ASSERT_TRUE(run(completed(probe.start("me"))).has_value());
	EXPECT_FALSE(probe.is_open());
	EXPECT_TRUE(counts.empty());
	// A start that fails after opening its socket must close it again.
	EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
}

TEST_F(PresenceProbeTest, AStopWhileStartingWins) {
	PresenceProbe probe(Account::server_access());
	watch(probe);
	{
		// During the sign-in.
		auto task = probe.start("me");
		probe.stop();
		ASSERT_TRUE(run(completed(std::move(task))).has_value());
	}
	{
		// While the hall is being entered.
		server.set_socket_failure(StandInFailure::NO_ANSWER);
		auto task = probe.start("me");
		ASSERT_TRUE(wait_until([&] { return envelopes_with(nakama::MSG_CHANNEL_JOIN) == 1; }));
		probe.stop();
		// Given a longer limit than usual, as the unanswered join may have to time out before the
		// task ends.
		ASSERT_TRUE(run(completed(std::move(task)), 3 * SERVER_TIMEOUT).has_value());
		server.set_socket_failure(StandInFailure::NONE);
	}
	EXPECT_TRUE(counts.empty());
	EXPECT_FALSE(probe.is_open());
	EXPECT_TRUE(wait_until([&] { return server.open_sockets() == 0; }));
}

}  // namespace
}  // namespace kadi::test
