// Every reader of what another machine sends, fed seeded random bytes and JSON of random shapes
// (with the keys the readers look for, so the odd values reach them), must answer without throwing
// or crashing, and answer within its contract.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/table_fixture.h"
#include "net/lobby_state.h"
#include "net/net_authority.h"
#include "net/net_protocol.h"
#include "platform/rng.h"

namespace kadi {
namespace {

constexpr std::int64_t SEED = 7151;
constexpr int ROUNDS = 3000;
constexpr int MAX_DEPTH = 5;

// Keys the readers look for, so random values land where they are read.
const std::vector<std::string> KEYS = {"v", "t", "id", "tok", "d", "action", "cursor", "type", "cards",
                                       "demand_suit", "demand_card", "seq", "size", "seats", "seat", "kind",
                                       "name", "ready", "connected", "room_code", "player", "x"};
const std::vector<std::string> WORDS = {"", "action", "ready", "play", "draw", "catch", "human", "bot", "7H",
                                        "AS", "JOK1", "S", "D", "X", "tok-zero", "\xff\xfe", "hello"};

Json random_object(Rng& rng, int depth);

Json random_value(Rng& rng, int depth) {
	const std::int64_t kind = rng.range(0, depth >= MAX_DEPTH ? 6 : 8);
	switch (kind) {
	case 0: return Json();
	case 1: return Json(rng.range(0, 1) == 1);
	case 2: return Json(rng.range(-5, 20));
	case 3: return Json(rng.real_range(-1e20, 1e20));
	case 4: return Json(static_cast<double>(rng.range(-3, 15)));
	case 5: return Json(WORDS[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(WORDS.size()) - 1))]);
	case 6: return Json(rng.range(0, 1) == 1 ? 1e300 : -0.0);
	case 7: {
		Json out = Json::array();
		for (std::int64_t i = rng.range(0, 4); i > 0; --i) {
			out.push_back(random_value(rng, depth + 1));
		}
		return out;
	}
	default:
		return random_object(rng, depth);
	}
}

Json random_object(Rng& rng, int depth) {
	Json out = Json::object();
	for (std::int64_t i = rng.range(0, 6); i > 0; --i) {
		out[KEYS[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(KEYS.size()) - 1))]] =
			random_value(rng, depth + 1);
	}
	return out;
}

// A random envelope that mostly gets past the outer checks, so the payload readers see its inside.
Json random_envelope(Rng& rng) {
	Json env = NetProtocol::envelope(rng.range(0, 1) == 1 ? NetProtocol::ACTION : NetProtocol::LOBBY,
	                                 random_object(rng, 1), rng.range(0, 2) == 0 ? "" : "tok-zero");
	if (rng.range(0, 1) == 1) {
		env["d"]["action"] = random_value(rng, 2);
	}
	// Now and then one of the envelope's own keys gets an odd value too.
	if (rng.range(0, 5) == 0) {
		env[KEYS[static_cast<std::size_t>(rng.range(0, 4))]] = random_value(rng, 1);
	}
	return env;
}

std::string random_bytes(Rng& rng) {
	std::string out(static_cast<std::size_t>(rng.range(0, 64)), '\0');
	for (char& c : out) {
		c = static_cast<char>(rng.range(0, 255));
	}
	return out;
}

// A valid message's text with a few bytes changed.
std::string mangled(Rng& rng, const std::string& text) {
	std::string out = text;
	for (std::int64_t i = rng.range(1, 4); i > 0 && !out.empty(); --i) {
		out[static_cast<std::size_t>(rng.range(0, static_cast<std::int64_t>(out.size()) - 1))] =
			static_cast<char>(rng.range(0, 255));
	}
	return out;
}

// Whether the envelope parsed, so the run can show that the payload readers were reached.
bool read_everything(const GameState& state, const TokenSeats& tokens, const Json& raw) {
	const ParsedMessage parsed = NetProtocol::parse(raw);
	if (parsed.ok) {
		EXPECT_TRUE(parsed.data.is_object());
		EXPECT_TRUE(NetProtocol::is_type(parsed.type));
	} else {
		EXPECT_FALSE(parsed.error.empty());
		EXPECT_EQ(parsed.data, Json::object());
	}
	const LobbyState lobby = LobbyState::from_message(parsed.data);
	EXPECT_GE(lobby.size(), LobbyState::MIN_PLAYERS);
	EXPECT_LE(lobby.size(), LobbyState::MAX_PLAYERS);
	EXPECT_EQ(lobby.seats().size(), static_cast<std::size_t>(lobby.size()));
	EXPECT_EQ(LobbyState::from_message(raw).seats().size(), static_cast<std::size_t>(LobbyState::from_message(raw).size()));
	EXPECT_TRUE(lobby.to_message().is_object());

	static const std::set<std::string> reasons = {"", "illegal", "unknown_token", "stale", "not_your_turn"};
	const Verdict verdict = NetAuthority::admit(&state, tokens, parsed, 3);
	EXPECT_TRUE(reasons.count(verdict.reason) == 1) << verdict.reason;
	EXPECT_EQ(verdict.ok, verdict.reason.empty());
	NetAuthority::admit(nullptr, tokens, parsed, 3);
	NetProtocol::last_seq(member(parsed.data, "events"), 0);
	NetProtocol::last_seq(raw, 0);
	NetProtocol::narrow(raw);
	return parsed.ok;
}

TEST(HostileInput, RandomShapesAndBytesAreReadSafely) {
	const GameState state = TableFixture::build({{"7H", "AS", "9C"}, {"5D"}}, "5H");
	const TokenSeats tokens = {{"tok-zero", 0}, {"tok-one", 1}};
	const std::string valid = NetProtocol::encode(NetProtocol::envelope(
		NetProtocol::ACTION, {{"action", {{"type", "play"}, {"cards", {"7H"}}}}, {"cursor", 3}}, "tok-zero"));
	Rng rng(SEED);
	int accepted = 0;
	int parsed = 0;
	for (int round = 0; round < ROUNDS; ++round) {
		SCOPED_TRACE("round " + std::to_string(round));
		const Json shaped = round % 2 == 0 ? random_value(rng, 0) : random_envelope(rng);
		EXPECT_NO_THROW(parsed += read_everything(state, tokens, shaped) ? 1 : 0);
		for (const std::string& text : {random_bytes(rng), mangled(rng, valid), NetProtocol::encode(shaped)}) {
			std::optional<Json> decoded;
			EXPECT_NO_THROW(decoded = NetProtocol::decode(text));
			if (decoded) {
				EXPECT_TRUE(decoded->is_object());
				EXPECT_NO_THROW(read_everything(state, tokens, *decoded));
				accepted += NetAuthority::admit(&state, tokens, NetProtocol::parse(*decoded), 3).ok ? 1 : 0;
			}
		}
	}
	EXPECT_GT(parsed, ROUNDS / 10);
	// Some mangled texts still carry an offered action (a changed id or a cursor moved ahead), so
	// the run reached the authority's acceptance too, not only its refusals.
	EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace kadi
