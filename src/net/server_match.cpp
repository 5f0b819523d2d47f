/*
 * Opens a match on a new transport for each call and hands that transport over only when the
 * opening succeeded. The opener keeps its own copy of the account and copies it again per call, so
 * it can be used repeatedly.
 */
#include "net/server_match.h"

#include <memory>
#include <utility>

#include "net/nakama_transport.h"

namespace kadi {

namespace {

QCoro::Task<MatchOpening> open_server_match(ServerAccount account, std::string player_name, std::string match_name,
                                            MatchEntry entry) {
	// Held by this frame while it opens, so nothing else can take it away meanwhile.
	auto transport = std::make_unique<NakamaTransport>(std::move(account));
	// Both flags are set before opening; any other entry leaves both false.
	transport->set_returning_host(entry == MatchEntry::HOST_RETURNS);
	transport->set_awaiting_host(entry == MatchEntry::GUEST_RETURNS);
	MatchOpening opening;
	opening.result = co_await transport->open_public(std::move(player_name), std::move(match_name));
	// After a failure the transport stays behind and is destroyed with this frame; the caller gets
	// the result alone.
	if (opening.result.ok()) {
		opening.transport = std::move(transport);
	}
	co_return opening;
}

}  // namespace

MatchOpener server_match_opener(ServerAccount account) {
	return [account](std::string player_name, std::string match_name, MatchEntry entry) {
		return open_server_match(account, std::move(player_name), std::move(match_name), entry);
	};
}

}  // namespace kadi
