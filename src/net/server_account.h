#pragma once
// What a server transport needs of the player's account, handed in by its owner (the account
// itself lives above this library): the sign-in, the client of the game server and a session fit
// to open a socket with. An empty member stands for a program without the client library.
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "net/nakama/nakama_client.h"
#include "net/nakama/nakama_types.h"
#include "net/net_transport.h"

namespace kadi {

struct ServerAccount {
	// True when a client library is there to sign in with.
	std::function<bool()> available;
	// Signs the player in (or restores and renews the saved session) under the player's name.
	std::function<QCoro::Task<NetResult>(std::string player_name)> sign_in;
	// The client the sign-in made, or none.
	std::function<nakama::NakamaClient*()> client;
	// The current session, renewed first when it runs out soon; none when signed out.
	std::function<QCoro::Task<std::optional<nakama::Session>>()> session;

	bool is_available() const { return available && sign_in && client && session && available(); }
};

}  // namespace kadi
