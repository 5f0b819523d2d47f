// The local-network transport against guests that do not play by its rules: a message too large
// for any receiver, a guest that sends only unreadable packets, and one that stops reading while
// the host keeps sending. Real sockets on 127.0.0.1, ports chosen at run time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/hostile/hostile_support.h"
#include "net/table/table_test_support.h"

namespace kadi {
namespace {

using test::Recorder;

constexpr int SHORT_GUARD_MS = 5000;

ENetTransport* listening_host(int& port) {
	auto* host = test::local_enet();
	port = test::free_udp_port();
	EXPECT_TRUE(host->host(port, ENetTransport::DEFAULT_MAX_PEERS).ok());
	return host;
}

Json small(int n) { return NetProtocol::envelope(NetProtocol::PING, {{"n", n}}); }

TEST(HostileENet, AMessageNoReceiverWouldTakeIsNotSentAndTheRestStillArrive) {
	test::app();
	int port = 0;
	std::unique_ptr<ENetTransport> host(listening_host(port));
	ENetTransport guest;
	Recorder host_heard;
	Recorder guest_heard;
	host_heard.watch(*host);
	guest_heard.watch(guest);
	ASSERT_TRUE(guest.join(test::LOCALHOST, port).ok());
	test::Pump pump{host.get(), &guest};
	ASSERT_TRUE(test::wait_until(pump, [&] { return !host_heard.joined.empty() && !guest_heard.joined.empty(); }));

	const Json too_large = NetProtocol::envelope(NetProtocol::LOBBY, {{"name", std::string(NetProtocol::MAX_MESSAGE_BYTES, 'x')}});
	testing::internal::CaptureStderr();
	// From the host, one guest and all of them; and from the guest to its host.
	host->send(host_heard.joined[0], too_large);
	host->broadcast(too_large);
	host->send(host_heard.joined[0], small(1));
	guest.send(NetTransport::HOST_PEER, too_large);
	guest.send(NetTransport::HOST_PEER, small(2));
	EXPECT_EQ(host->queued_bytes(), NetProtocol::encode(small(1)).size());
	ASSERT_TRUE(test::wait_until(pump, [&] { return !guest_heard.heard.empty() && !host_heard.heard.empty(); }, SHORT_GUARD_MS))
		<< "a message behind the oversized one never arrived";
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_NE(log.find("over the limit; not sent"), std::string::npos) << log;
	test::run_ticks(pump, 20);
	ASSERT_EQ(guest_heard.heard.size(), 1u);
	EXPECT_EQ(guest_heard.heard[0].msg["d"]["n"], 1);
	ASSERT_EQ(host_heard.heard.size(), 1u);
	EXPECT_EQ(host_heard.heard[0].msg["d"]["n"], 2);
	EXPECT_TRUE(host_heard.left.empty());
}

TEST(HostileENet, AGuestSendingOnlyUnreadablePacketsIsDisconnected) {
	test::app();
	int port = 0;
	std::unique_ptr<ENetTransport> host(listening_host(port));
	Recorder heard;
	heard.watch(*host);
	test::RawClient raw(port, 1);
	test::Pump pump{host.get()};
	pump.also([&] { raw.service(); });
	ASSERT_TRUE(test::wait_until(pump, [&] { return raw.is_up(0) && !heard.joined.empty(); }));
	testing::internal::CaptureStderr();
	// One short of the limit, a list (JSON, but no message) among them.
	for (int i = 2; i < ENetTransport::MAX_UNREADABLE; ++i) {
		raw.send_text(0, "not json " + std::to_string(i));
	}
	raw.send_text(0, "[\"a list, not a message\"]");
	raw.send(0, NetProtocol::PING);
	ASSERT_TRUE(test::wait_until(pump, [&] { return !heard.heard.empty(); }));
	EXPECT_TRUE(heard.left.empty());
	EXPECT_EQ(host->peers().size(), 1u);
	// The one that reaches the limit ends the connection.
	raw.send_text(0, "\xff");
	ASSERT_TRUE(test::wait_until(pump, [&] { return !heard.left.empty() && raw.is_down(0); }, SHORT_GUARD_MS));
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(heard.left.size(), 1u);
	EXPECT_TRUE(host->peers().empty());
}

TEST(HostileENet, AGuestThatStopsReadingIsLetGoAtItsQueueBoundWhileTheOthersReadOn) {
	test::app();
	int port = 0;
	std::unique_ptr<ENetTransport> host(listening_host(port));
	Recorder host_heard;
	host_heard.watch(*host);
	ENetTransport reader;
	Recorder reader_heard;
	reader_heard.watch(reader);
	ASSERT_TRUE(reader.join(test::LOCALHOST, port).ok());
	test::RawClient stalled(port, 1);
	test::Pump pump{host.get(), &reader};
	pump.also([&] { stalled.service(); });
	ASSERT_TRUE(test::wait_until(pump, [&] { return host_heard.joined.size() == 2 && stalled.is_up(0) && !reader_heard.joined.empty(); }));
	stalled.reading = false;

	// Sent one a tick, so the guest that reads keeps its queue short; three times the bound in all.
	const Json chunk = NetProtocol::envelope(NetProtocol::STATE, {{"pad", std::string(10 * 1024, 'p')}});
	const std::size_t chunk_bytes = NetProtocol::encode(chunk).size();
	const int chunks = static_cast<int>(3 * ENetTransport::MAX_QUEUED_BYTES / chunk_bytes);
	int sent = 0;
	std::size_t peak = 0;
	testing::internal::CaptureStderr();
	pump.also([&] {
		if (sent < chunks) {
			host->broadcast(chunk);
			++sent;
		}
		for (const int peer : {1, 2}) {
			peak = std::max(peak, host->queued_bytes(peer));
		}
	});
	ASSERT_TRUE(test::wait_until(pump, [&] {
		return sent == chunks && reader_heard.heard.size() == static_cast<std::size_t>(chunks);
	})) << "sent " << sent << ", read " << reader_heard.heard.size();
	const std::string log = testing::internal::GetCapturedStderr();
	EXPECT_LE(peak, ENetTransport::MAX_QUEUED_BYTES);
	// Only the stalled one (the second to connect) was let go, and what it had queued with it.
	ASSERT_EQ(host_heard.left.size(), 1u) << log;
	EXPECT_EQ(host_heard.left[0].peer, host_heard.joined[1]);
	EXPECT_EQ(host->peers(), std::vector<int>{host_heard.joined[0]});
	EXPECT_EQ(host->queued_bytes(host_heard.joined[1]), 0u);
	EXPECT_NE(log.find("is not taking its messages"), std::string::npos) << log;
	EXPECT_GE(host->bytes_sent(), static_cast<std::uint64_t>(chunks) * chunk_bytes);
}

}  // namespace
}  // namespace kadi
