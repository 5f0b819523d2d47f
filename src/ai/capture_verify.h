#pragma once
// Whether a capture record still replays on the current rules engine. The analysis and the
// alignment tools check records before they study them, each in its own way; both rebuild the
// rules from the record and take a "match" record as one match from the record's seed, since its
// later rounds carry -1 as their seed.
#include "platform/json.h"

namespace kadi {

// Every round's entries in order, as one log of {"player" (an integer), "action"} pairs.
Json flattened_log(const Json& record);

// The seat count of a record, or 0 when it names none the engine can seat.
int record_players(const Json& record);

// The analysis' check: the record holds "players", "seed", "rules", "mode" and "rounds" (a
// "match" record at least one round). A match replays from the record's seed to the end of its
// log and ends with the last round's winner; the rounds of any other record each replay alone from
// their own seed, dealt to every seat, and end with their recorded winner.
bool replays_with_winners(const Json& record);

// The alignment's check: a match replays from the record's seed to the end of its log; the rounds
// of any other record are dealt from their own seeds with the knocked-out seats and totals carried
// from round to round, and the engine accepts every entry. Winners are not compared.
bool replays_every_move(const Json& record);

}  // namespace kadi
