#pragma once
// What the table screen hands work to and does not build itself: the animation director that plays
// each batch of engine events on the table, the capture writer that records a table's rounds, and
// the settings screen.
// The table makes one of each at set-up through a factory that the program (or a test) installs;
// without one it plays every batch at once (QuietDirector) and records nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

#include "engine/game_state.h"
#include "engine/house_rules.h"
#include "platform/json.h"
#include "players/player.h"

namespace kadi {

class TableScreen;

// Plays batches of engine events on the table (the table is its stage).
class EventDirector {
public:
	virtual ~EventDirector() = default;
	// Plays one batch strictly in order; ends when its last awaited motion has ended. It must end
	// in every case: at once when the director is off (speed 0) and as soon as its stage goes away,
	// since the table waits for it before every refresh.
	virtual QCoro::Task<> play(Json events) = 0;

	// Set by the table: durations are multiplied by speed_scale (0 turns motion off); haptics gates
	// vibration; blocking_callouts makes a batch wait for each callout banner.
	double speed_scale = 1.0;
	bool haptics = true;
	bool blocking_callouts = true;
};

// The stand-in: every batch passes at once, with no sound and no vibration.
class QuietDirector final : public EventDirector {
public:
	QCoro::Task<> play(Json events) override;
};

// Records a table's rounds; called at the table's own moments, in this order per round:
// round_started, then per accepted action action_prepared and action_applied; flush after the
// action that ends each round and when the table is left. A refused action is prepared but never
// applied, and the next prepare replaces it.
class TableCapture {
public:
	using Players = std::vector<std::shared_ptr<Player>>;
	virtual ~TableCapture() = default;
	virtual void round_started(const GameState& dealt, const Players& players, std::int64_t seed) = 0;
	// Before the engine sees the action: the state it applies to and the acting seat's player.
	virtual void action_prepared(const GameState& before, int actor, Player& player, const Json& action) = 0;
	virtual void action_applied(const Json& events, const GameState& after) = 0;
	virtual void flush() = 0;
};

// The settings screen over the table. The table makes one on first use, keeps it, and is paused
// while it is open: open shows it with the stored house rules and a copy of the stored settings;
// on_applied (set by the table) hands back the settings the player applied, and on_hidden tells
// that the screen closed without applying (Cancel, Escape).
class TableSettingsScreen {
public:
	virtual ~TableSettingsScreen() = default;
	virtual void open(const HouseRules& rules, const Json& settings) = 0;

	std::function<void(const Json& settings)> on_applied;
	std::function<void()> on_hidden;
};

using DirectorFactory = std::function<std::unique_ptr<EventDirector>(TableScreen& stage)>;
// path is the "--capture" path ("" for the default place).
using CaptureFactory = std::function<std::unique_ptr<TableCapture>(TableScreen& table, const std::string& path)>;
// The screen may put itself under the table (it is freed before the table's items).
using SettingsScreenFactory = std::function<std::unique_ptr<TableSettingsScreen>(TableScreen& table)>;

}  // namespace kadi
