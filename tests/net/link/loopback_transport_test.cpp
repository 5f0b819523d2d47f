/*
 * Checks a transport whose host and guests live in one process and find each other by pointer.
 * Recorders attached to the transports note what is reported, and the tests compare those notes
 * with what was done. A sent message waits until the receiver calls poll(), while statuses and
 * peer lists change during the call that causes it. The host numbers its guests from 1 upward, and
 * guests know the host as HOST_PEER.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "link_test_support.h"
#include "net/loopback_transport.h"
#include "net/net_protocol.h"

namespace kadi {
namespace {

using test::Recorder;
using Status = NetTransport::Status;
using Reason = NetTransport::Reason;

// The payload is a single number, so tests can tell messages apart; numbers_heard() reads it back.
Json numbered(int n) { return NetProtocol::envelope(NetProtocol::PING, {{"n", n}}); }

// Keeps the order of arrival, so a lost, repeated or misplaced message shows in one vector
// comparison. It suits messages made by numbered(), because it expects an integer "n" in each.
std::vector<int> numbers_heard(const Recorder& r) {
	std::vector<int> out;
	for (const auto& h : r.heard) {
		out.push_back(member(member(h.msg, "d"), "n").get<int>());
	}
	return out;
}

// A listening host and two connected guests, each with its recorder.
class LoopbackTable : public ::testing::Test {
protected:
	// The recorders are attached before hosting and connecting, so the first statuses and both
	// arrivals are caught too. guest1 connects first, which fixes the guests' numbers as 1 and 2
	// for the tests that use this fixture.
	void SetUp() override {
		rh.watch(host);
		r1.watch(guest1);
		r2.watch(guest2);
		ASSERT_TRUE(host.host(0, 0).ok());
		ASSERT_TRUE(guest1.connect_to(&host).ok());
		ASSERT_TRUE(guest2.connect_to(&host).ok());
	}

	LoopbackTransport host;
	LoopbackTransport guest1;
	LoopbackTransport guest2;
	Recorder rh, r1, r2;
};

TEST(LoopbackTransport, TheBaseTransportOffersNothing) {
	NetTransport base;
	EXPECT_EQ(base.host(0, 4).error, NetError::UNAVAILABLE);
	EXPECT_EQ(base.join("127.0.0.1", 1).error, NetError::UNAVAILABLE);
	EXPECT_EQ(base.status(), Status::IDLE);
	EXPECT_FALSE(base.is_host());
	EXPECT_TRUE(base.peers().empty());
	base.send(1, numbered(1));
	base.poll();
	// The loopback keeps the base join.
	LoopbackTransport loop;
	EXPECT_EQ(loop.join("127.0.0.1", 1).error, NetError::UNAVAILABLE);
}

TEST(LoopbackTransport, ConnectingReportsTheGuestOnTheHostDuringTheCall) {
	LoopbackTransport host;
	LoopbackTransport guest;
	Recorder rh, rg;
	rh.watch(host);
	rg.watch(guest);
	ASSERT_TRUE(host.host(45998, 4).ok());
	EXPECT_EQ(host.status(), Status::LISTENING);
	EXPECT_TRUE(host.is_host());
	ASSERT_TRUE(guest.connect_to(&host).ok());
	// No poll() has run yet, so this report was made inside connect_to(). The guest hears of no
	// arrival and learns the outcome from its own status.
	EXPECT_EQ(rh.joined, std::vector<int>{1});
	EXPECT_TRUE(rg.joined.empty());
	EXPECT_EQ(guest.status(), Status::CONNECTED);
	EXPECT_EQ(rg.statuses, std::vector<Status>{Status::CONNECTED});
	EXPECT_FALSE(guest.is_host());
}

TEST(LoopbackTransport, ConnectingToNothingFails) {
	LoopbackTransport never_hosted;
	LoopbackTransport guest;
	// A transport that has not called host() takes no guests, and the attempt leaves the guest
	// FAILED, not IDLE.
	EXPECT_EQ(guest.connect_to(&never_hosted).error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(guest.status(), Status::FAILED);
	LoopbackTransport other;
	EXPECT_EQ(other.connect_to(nullptr).error, NetError::CANNOT_CONNECT);
	EXPECT_EQ(other.status(), Status::FAILED);
	EXPECT_TRUE(other.peers().empty());
}

TEST_F(LoopbackTable, PeersOnEachSide) {
	EXPECT_EQ(host.peers(), (std::vector<int>{1, 2}));
	// A guest lists the host alone and does not see the other guest.
	EXPECT_EQ(guest1.peers(), std::vector<int>{NetTransport::HOST_PEER});
	EXPECT_EQ(guest2.peers(), std::vector<int>{NetTransport::HOST_PEER});
	EXPECT_EQ(rh.joined, (std::vector<int>{1, 2}));
}

TEST_F(LoopbackTable, NothingArrivesBeforeThePoll) {
	host.broadcast(numbered(1));
	EXPECT_TRUE(r1.heard.empty());
	guest1.poll();
	ASSERT_EQ(r1.heard.size(), 1u);
	EXPECT_EQ(r1.heard[0].peer, NetTransport::HOST_PEER);
	// Delivery takes the message off the queue, so a second poll brings nothing.
	guest1.poll();
	EXPECT_EQ(r1.heard.size(), 1u);
}

TEST_F(LoopbackTable, GuestsAreHeardUnderTheirNumbers) {
	guest2.broadcast(numbered(1));
	guest1.send(17, numbered(2));  // a guest's number argument is ignored
	host.poll();
	// The peer reported with a message comes from the connection it arrived on, so 17 appears
	// nowhere. guest2 spoke first and is heard first.
	ASSERT_EQ(rh.heard.size(), 2u);
	EXPECT_EQ(rh.heard[0].peer, 2);
	EXPECT_EQ(rh.heard[1].peer, 1);
}

TEST_F(LoopbackTable, SendReachesOneGuestAndBroadcastReachesAll) {
	host.send(1, numbered(1));
	host.send(9, numbered(9));  // nobody has that number
	host.broadcast(numbered(2));
	guest1.poll();
	guest2.poll();
	// guest1 gets the direct message and then the broadcast, and the message to the unused number
	// 9 turns up on neither side.
	EXPECT_EQ(numbers_heard(r1), (std::vector<int>{1, 2}));
	EXPECT_EQ(numbers_heard(r2), std::vector<int>{2});
}

TEST_F(LoopbackTable, MessagesArriveInTheOrderSent) {
	// Both directions are used alternately, with 10 added to the host's numbers, so any mixing of
	// the two queues would show.
	for (int n = 1; n <= 5; ++n) {
		guest1.send(NetTransport::HOST_PEER, numbered(n));
		host.send(1, numbered(10 + n));
	}
	host.poll();
	guest1.poll();
	EXPECT_EQ(numbers_heard(rh), (std::vector<int>{1, 2, 3, 4, 5}));
	EXPECT_EQ(numbers_heard(r1), (std::vector<int>{11, 12, 13, 14, 15}));
}

TEST_F(LoopbackTable, TheReceiverGetsTheMessageAsItWasWhenSent) {
	Json msg = numbered(1);
	host.broadcast(msg);
	// Altered after sending but before polling: a queue that merely referred to the message would
	// deliver 99.
	msg["d"]["n"] = 99;
	msg["d"]["extra"] = true;
	guest1.poll();
	guest2.poll();
	EXPECT_EQ(numbers_heard(r1), std::vector<int>{1});
	EXPECT_FALSE(r1.heard[0].msg["d"].contains("extra"));
	// Each guest of a broadcast holds its own copy.
	EXPECT_EQ(numbers_heard(r2), std::vector<int>{1});
}

TEST_F(LoopbackTable, RepliesSentWhileHandlingWaitForTheNextPoll) {
	int replies = 0;
	// Runs inside host.poll() and gives the host new mail while its queue is being delivered. If
	// poll() went on until the queue was empty, it would never return.
	QObject::connect(&host, &NetTransport::message, &host, [&](int peer, const Json&) {
		++replies;
		host.send(peer, numbered(100));
		guest1.send(NetTransport::HOST_PEER, numbered(3));
	});
	guest1.send(NetTransport::HOST_PEER, numbered(1));
	host.poll();
	// The first poll handles only the message that was there when it began; the one sent by the
	// handler is the second poll's. Each handling sends one 100 to guest1.
	EXPECT_EQ(replies, 1);
	host.poll();
	EXPECT_EQ(replies, 2);
	guest1.poll();
	EXPECT_EQ(numbers_heard(r1), (std::vector<int>{100, 100}));
}

TEST_F(LoopbackTable, TurningAGuestAway) {
	host.send(1, numbered(1));
	host.disconnect_peer(1);
	// The host hears it at once; the guest only when it polls, after what was already waiting.
	ASSERT_EQ(rh.left.size(), 1u);
	EXPECT_EQ(rh.left[0].peer, 1);
	EXPECT_EQ(rh.left[0].reason, Reason::CLEAN);
	// The status changes on the guest's side too, although that guest has not polled yet.
	EXPECT_EQ(guest1.status(), Status::CLOSED);
	EXPECT_TRUE(r1.left.empty());
	EXPECT_EQ(host.peers(), std::vector<int>{2});
	EXPECT_TRUE(guest1.peers().empty());
	guest1.poll();
	// The log keeps messages and departures in one sequence, which the separate lists cannot show.
	// What was queued before the turn-away is still delivered, and ahead of the departure.
	EXPECT_EQ(r1.log, (std::vector<std::string>{"message 0", "left 0"}));
	EXPECT_EQ(r1.left[0].reason, Reason::CLEAN);

	// Sending to or from the turned-away guest does nothing, and a second turn-away is no news.
	host.send(1, numbered(2));
	guest1.send(NetTransport::HOST_PEER, numbered(3));
	host.disconnect_peer(1);
	host.disconnect_peer(42);
	guest1.poll();
	host.poll();
	EXPECT_EQ(r1.log.size(), 2u);
	EXPECT_TRUE(rh.heard.empty());
	EXPECT_EQ(rh.left.size(), 1u);
	// A guest cannot turn anybody away.
	guest2.disconnect_peer(NetTransport::HOST_PEER);
	EXPECT_EQ(guest2.status(), Status::CONNECTED);
}

TEST_F(LoopbackTable, AGoodbyeArrivesBeforeTheDeparture) {
	guest1.send(NetTransport::HOST_PEER, numbered(1));
	guest1.close();
	EXPECT_EQ(guest1.status(), Status::CLOSED);
	// Gone from the host's list at once, heard at the host's next poll.
	EXPECT_EQ(host.peers(), std::vector<int>{2});
	EXPECT_TRUE(rh.left.empty());
	host.poll();
	// With the last two entries swapped, the host would get a message from a peer it had already
	// been told was gone.
	EXPECT_EQ(rh.log, (std::vector<std::string>{"joined 1", "joined 2", "message 1", "left 1"}));
	// A guest that closed reports no departure of its own.
	EXPECT_TRUE(r1.left.empty());
}

TEST_F(LoopbackTable, ClosingTheHostEndsEveryGuest) {
	host.close();
	EXPECT_TRUE(host.peers().empty());
	EXPECT_EQ(host.status(), Status::CLOSED);
	EXPECT_EQ(guest1.status(), Status::CLOSED);
	EXPECT_EQ(guest2.status(), Status::CLOSED);
	// The host hears of both departures inside close(), in number order, while each guest has to
	// poll for its own.
	ASSERT_EQ(rh.left.size(), 2u);
	EXPECT_EQ(rh.left[0].peer, 1);
	EXPECT_EQ(rh.left[1].peer, 2);
	guest1.poll();
	ASSERT_EQ(r1.left.size(), 1u);
	EXPECT_EQ(r1.left[0].peer, NetTransport::HOST_PEER);
	// A closed host still hosts: a newcomer is accepted under a fresh number.
	LoopbackTransport late;
	ASSERT_TRUE(late.connect_to(&host).ok());
	// Closing does not restart the count: 1 and 2 are used up, so the newcomer is 3.
	EXPECT_EQ(rh.joined.back(), 3);
}

TEST_F(LoopbackTable, NumbersAreNeverReused) {
	// guest2's departure is still waiting for the host's poll when the next guest connects. If
	// number 2 were handed out again, that report would point at the newcomer.
	guest2.close();
	LoopbackTransport again;
	ASSERT_TRUE(again.connect_to(&host).ok());
	EXPECT_EQ(again.own_number(), 3);
	EXPECT_EQ(host.peers(), (std::vector<int>{1, 3}));
}

TEST_F(LoopbackTable, StatusIsReportedOnlyWhenItChanges) {
	// Hosting again while LISTENING, like the second close() below, leaves the status as it was
	// and so reports nothing.
	host.host(0, 0);
	EXPECT_EQ(rh.statuses, std::vector<Status>{Status::LISTENING});
	guest1.close();
	guest1.close();
	EXPECT_EQ(r1.statuses, (std::vector<Status>{Status::CONNECTED, Status::CLOSED}));
}

TEST(LoopbackTransport, VanishingTransports) {
	// Held by pointer so that each transport can be destroyed at a chosen moment.
	auto host = std::make_unique<LoopbackTransport>();
	auto guest = std::make_unique<LoopbackTransport>();
	auto other = std::make_unique<LoopbackTransport>();
	Recorder rh;
	rh.watch(*host);
	host->host(0, 0);
	guest->connect_to(host.get());
	other->connect_to(host.get());
	// A guest that is destroyed has left.
	other.reset();
	// Destruction acts like close(): the list shrinks at once, and the departure is heard at the
	// host's next poll.
	EXPECT_EQ(host->peers(), std::vector<int>{1});
	host->poll();
	ASSERT_EQ(rh.left.size(), 1u);
	EXPECT_EQ(rh.left[0].peer, 2);
	// Once the host is gone the guest's sends go nowhere.
	host.reset();
	// These calls would go through a dangling pointer if the guest still held on to the destroyed
	// host.
	EXPECT_TRUE(guest->peers().empty());
	guest->send(NetTransport::HOST_PEER, numbered(1));
	guest->broadcast(numbered(2));
	guest->poll();
	guest->close();
	EXPECT_EQ(guest->status(), Status::CLOSED);
}

TEST(LoopbackTransport, AHandlerMayScheduleTheTransportsDeletion) {
	test::app();
	// On the heap and not in a smart pointer, because deleteLater() will do the deleting.
	auto* host = new LoopbackTransport();
	LoopbackTransport guest;
	host->host(0, 0);
	guest.connect_to(host);
	int heard = 0;
	// deleteLater() only posts an event, so the transport outlives the poll() that is running on
	// it. A plain delete here would destroy the object in the middle of its own method.
	QObject::connect(host, &NetTransport::message, host, [&](int, const Json&) {
		++heard;
		host->close();
		host->deleteLater();
	});
	guest.send(0, numbered(1));
	guest.send(0, numbered(2));
	// A QPointer becomes null when its object is destroyed, so the deletion can be seen without
	// touching the object.
	QPointer<LoopbackTransport> watch(host);
	host->poll();
	// Closing in the first call of the handler does not discard the rest of the batch, so the
	// second message still arrives.
	EXPECT_EQ(heard, 2);
	// No event loop runs in this test, so the deferred deletion has to be delivered by hand.
	QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
	EXPECT_TRUE(watch.isNull());
}

}  // namespace
}  // namespace kadi
