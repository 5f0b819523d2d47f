#pragma once
// The table link's way onto the game server: a fresh server match transport, signed in through the
// account given and opened on the named match. Programs that play online hand it to the link once at
// start:
//     NetLink::set_default_match_opener(server_match_opener(Account::server_access()));
#include "net/net_link.h"
#include "net/server_account.h"

namespace kadi {

MatchOpener server_match_opener(ServerAccount account);

}  // namespace kadi
