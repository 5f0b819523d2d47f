#pragma once
// The table link's way onto the game server: a fresh server match transport, signed in and opened
// on the named match. Programs that play online hand it to the link once at start:
//     NetLink::set_default_match_opener(server_match_opener());
#include "net/net_link.h"

namespace kadi {

MatchOpener server_match_opener();

}  // namespace kadi
