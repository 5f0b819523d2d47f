/*
 * Fixes the message format: how an envelope is built, written as text, read back and refused. A
 * message goes out through envelope() and encode(), and comes in through decode(), which takes
 * only bounded JSON objects, and parse(), which checks the keys and fills in a ParsedMessage.
 * Because another reader may return numbers as reals, as_reals() imitates that and the tests check
 * that whole numbers are restored. The last tests cover sequence numbers, tokens and table match
 * names.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/kadi_engine.h"
#include "engine/legal_moves.h"
#include "net/net_protocol.h"

namespace kadi {
namespace {

// Through the wire as a transport carries it: compact text and back, then read.
ParsedMessage through_wire(const Json& envelope) {
	// A failed decode is handed to parse() as a null value, so callers get an ordinary refusal and
	// need only look at ok.
	const auto decoded = NetProtocol::decode(NetProtocol::encode(envelope));
	return decoded ? NetProtocol::parse(*decoded) : NetProtocol::parse(Json());
}

// Looks through nested lists and objects and stops at the first real. It is needed because Json
// equality takes 3 and 3.0 as the same.
bool holds_real(const Json& value) {
	if (value.is_number_float()) {
		return true;
	}
	if (value.is_structured()) {
		for (const Json& item : value) {
			if (holds_real(item)) {
				return true;
			}
		}
	}
	return false;
}

// A JSON reader on another machine may hand every number back as a real.
Json as_reals(const Json& value) {
	// 17 becomes 17.0. Booleans and text are not numbers to the library, so they fall through
	// unchanged.
	if (value.is_number()) {
		return Json(value.get<double>());
	}
	if (value.is_array()) {
		Json out = Json::array();
		for (const Json& item : value) {
			out.push_back(as_reals(item));
		}
		return out;
	}
	if (value.is_object()) {
		Json out = Json::object();
		// Iterators are used because a plain loop over an object gives the values without the keys
		// needed to rebuild it.
		for (auto it = value.begin(); it != value.end(); ++it) {
			out[it.key()] = as_reals(it.value());
		}
		return out;
	}
	return value;
}

// Besides the error, a refusal must leave the fields at their defaults, so that nobody picks up a
// type or token from a message that failed a later check.
void expect_refusal(const ParsedMessage& parsed, const std::string& error) {
	EXPECT_FALSE(parsed.ok);
	EXPECT_EQ(parsed.error, error);
	EXPECT_EQ(parsed.type, "");
	EXPECT_EQ(parsed.id, 0);
	EXPECT_EQ(parsed.token, "");
	EXPECT_EQ(parsed.data, Json::object());
}

TEST(NetProtocol, EnvelopeHasTheFiveKeysInOrder) {
	const Json env = NetProtocol::envelope(NetProtocol::READY, Json{{"ready", true}}, "abc", 7);
	// Compared as text, which also pins the order of the keys and shows that numbers are written
	// without a fraction.
	EXPECT_EQ(compact(env), R"({"v":1,"t":"ready","id":7,"tok":"abc","d":{"ready":true}})");
	EXPECT_EQ(compact(NetProtocol::envelope(NetProtocol::PING)), R"({"v":1,"t":"ping","id":0,"tok":"","d":{}})");
}

TEST(NetProtocol, EnvelopeRoundTripKeepsTypeTokenIdAndPayload) {
	const Json payload = {{"name", "Wanjiru"}, {"protocol", 1}, {"resume_token", ""}};
	const ParsedMessage parsed = through_wire(NetProtocol::envelope(NetProtocol::HELLO, payload, "f00d", 42));
	ASSERT_TRUE(parsed.ok) << parsed.error;
	EXPECT_EQ(parsed.error, "");
	EXPECT_EQ(parsed.type, "hello");
	EXPECT_EQ(parsed.token, "f00d");
	EXPECT_EQ(parsed.id, 42);
	EXPECT_EQ(parsed.data, payload);
}

TEST(NetProtocol, EveryTypeSurvivesTheWire) {
	// Adding or dropping a type fails here, before the loop runs over the list.
	ASSERT_EQ(NetProtocol::TYPES.size(), 21u);
	const Json payload = {{"n", 12}, {"text", "x"}, {"flag", true}};
	for (const std::string_view type : NetProtocol::TYPES) {
		const ParsedMessage parsed = through_wire(as_reals(NetProtocol::envelope(type, payload)));
		ASSERT_TRUE(parsed.ok) << type << ": " << parsed.error;
		EXPECT_EQ(parsed.type, type);
		EXPECT_EQ(parsed.data, payload) << type;
		// The equality above would also hold for 12.0, so the number's type is checked on its own.
		EXPECT_TRUE(parsed.data["n"].is_number_integer()) << type;
	}
}

TEST(NetProtocol, ActionEventsViewAndRulesArriveAsSent) {
	const Json action = {{"type", "play"}, {"cards", {"AH", "AS"}}, {"demand_suit", "D"}};
	ParsedMessage parsed =
		through_wire(as_reals(NetProtocol::envelope(NetProtocol::ACTION, {{"action", action}, {"cursor", 17}}, "t", 3)));
	ASSERT_TRUE(parsed.ok) << parsed.error;
	EXPECT_EQ(parsed.data["action"], action);
	EXPECT_EQ(parsed.data["cursor"], 17);

	// A round dealt by the engine supplies the events, view, rules and legal moves, so real nested
	// payloads are tested and not just small made-up ones.
	const KadiEngine::Result dealt = KadiEngine::new_round(4, HouseRules{}, 99);
	ASSERT_TRUE(dealt.ok);
	const Json view = dealt.state.view_for(2);
	const Json rules = dealt.state.rules().to_dict();
	const Json legal = LegalMoves::enumerate(dealt.state, dealt.state.current);
	const Json state_payload = {{"view", view}, {"legal", legal}, {"rules", rules}, {"seq", dealt.state.seq}};

	parsed = through_wire(as_reals(NetProtocol::envelope(NetProtocol::EVENTS, {{"events", dealt.events}})));
	ASSERT_TRUE(parsed.ok) << parsed.error;
	// The loop below indexes both lists by the length of one, so a difference in length must stop
	// the test first. Comparing one by one then names the event that differs.
	ASSERT_EQ(parsed.data["events"].size(), dealt.events.size());
	for (std::size_t i = 0; i < dealt.events.size(); ++i) {
		EXPECT_EQ(parsed.data["events"][i], dealt.events[i]) << "event " << i;
	}
	EXPECT_FALSE(holds_real(parsed.data));

	parsed = through_wire(as_reals(NetProtocol::envelope(NetProtocol::STATE, state_payload)));
	ASSERT_TRUE(parsed.ok) << parsed.error;
	EXPECT_EQ(parsed.data["view"], view);
	EXPECT_EQ(parsed.data["rules"], rules);
	EXPECT_EQ(parsed.data["legal"], legal);
	EXPECT_FALSE(holds_real(parsed.data));
}

TEST(NetProtocol, NarrowTurnsIntegralRealsIntoWholeNumbersOnly) {
	const Json given = {{"a", "x"}, {"b", true}, {"c", 3.0}, {"d", {"y", 1.0, false}}, {"e", 2.5}, {"f", 1e300}};
	const Json narrowed = NetProtocol::narrow(given);
	// The 1.0 inside the list must change as well, which shows that nested values are reached. 2.5
	// has a fraction and stays as it is.
	const Json expected = {{"a", "x"}, {"b", true}, {"c", 3}, {"d", {"y", 1, false}}, {"e", 2.5}, {"f", 1e300}};
	EXPECT_EQ(narrowed, expected);
	EXPECT_TRUE(narrowed["c"].is_number_integer());
	EXPECT_TRUE(narrowed["d"][1].is_number_integer());
	EXPECT_TRUE(narrowed["e"].is_number_float());
	// Beyond the 64-bit range a real stays a real.
	EXPECT_TRUE(narrowed["f"].is_number_float());
	EXPECT_EQ(NetProtocol::narrow(Json(-0.0)), Json(0));
	// The smallest 64-bit integer is about -9.22e18, so -9.5e18 lies just outside and must not be
	// converted.
	EXPECT_TRUE(NetProtocol::narrow(Json(-9.5e18)).is_number_float());
}

TEST(NetProtocol, NarrowTakesNestingOfAnyDepth) {
	// Far deeper than any call stack would take by recursion.
	constexpr int DEPTH = 200000;
	Json deep = Json(4.0);
	// Each turn puts the value in a list and that list in an object, so 200000 turns give 400000
	// levels around the 4.0.
	for (int i = 0; i < DEPTH; ++i) {
		Json wrap = Json::array();
		// Moved because a copy would duplicate everything built so far on each turn.
		wrap.push_back(std::move(deep));
		deep = Json::object();
		deep["k"] = std::move(wrap);
	}
	const Json narrowed = NetProtocol::narrow(deep);
	// Goes down one level at a time in a loop, since comparing two whole trees of this depth would
	// itself recurse.
	const Json* at = &narrowed;
	for (int i = 0; i < DEPTH; ++i) {
		ASSERT_TRUE(at->is_object());
		at = &(*at)["k"][0];
	}
	EXPECT_TRUE(at->is_number_integer());
	EXPECT_EQ(*at, 4);
}

TEST(NetProtocol, VersionAndTypeAreChecked) {
	Json env = NetProtocol::envelope(NetProtocol::HELLO);
	env["v"] = NetProtocol::VERSION + 1;
	const ParsedMessage newer = NetProtocol::parse(env);
	EXPECT_FALSE(newer.ok);
	EXPECT_NE(newer.error.find("version"), std::string::npos);
	EXPECT_EQ(newer.error, "speaks version 2, we speak 1");
	// A real version is cut toward zero before it is compared.
	env["v"] = 1.75;
	// 1.75 is cut to 1, which is the version spoken here.
	EXPECT_TRUE(NetProtocol::parse(env).ok);

	env["v"] = 1e300;
	const ParsedMessage far = NetProtocol::parse(env);
	EXPECT_FALSE(far.ok);
	// 1e300 fits no integer type, so only the beginning of the error is checked and the number
	// printed after it is left open.
	EXPECT_EQ(far.error.rfind("speaks version ", 0), 0u) << far.error;

	env = NetProtocol::envelope("hullo");
	expect_refusal(NetProtocol::parse(env), "unknown message type");
}

struct HostileCase {
	const char* name;
	Json value;
	const char* error;
};

TEST(NetProtocol, MalformedEnvelopesAreRefused) {
	const Json good = NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}, "tok", 5);
	// This and the next helper change one key in a copy of a valid envelope, so the error can only
	// come from that key.
	auto without = [&](const char* key) {
		Json out = good;
		out.erase(key);
		return out;
	};
	auto with = [&](const char* key, Json value) {
		Json out = good;
		out[key] = std::move(value);
		return out;
	};
	// Missing keys are reported one at a time in a fixed order: an empty mapping lacks v, and a
	// mapping with v alone is told about t. A wrong type is refused and not converted, so "1" and
	// true are no version.
	const std::vector<HostileCase> cases = {
		{"no value", Json(), "not a message"},
		{"zero", Json(0), "not a message"},
		{"real", Json(1.5), "not a message"},
		{"text", Json("hello"), "not a message"},
		{"boolean", Json(true), "not a message"},
		{"empty list", Json::array(), "not a message"},
		{"list of numbers", Json{1, 2, 3}, "not a message"},
		{"empty mapping", Json::object(), "missing v"},
		{"v only", Json{{"v", 1}}, "missing t"},
		{"no d", without("d"), "missing d"},
		{"v is text", with("v", "1"), "version is not a number"},
		{"v is boolean", with("v", true), "version is not a number"},
		{"v is null", with("v", nullptr), "version is not a number"},
		{"v is zero", with("v", 0), "speaks version 0, we speak 1"},
		{"t is number", with("t", 3), "unknown message type"},
		{"t is list", with("t", Json::array({"ready"})), "unknown message type"},
		{"t upper case", with("t", "READY"), "unknown message type"},
		{"d is text", with("d", "ready"), "payload is not a dictionary"},
		{"d is list", with("d", Json::array()), "payload is not a dictionary"},
		{"tok is number", with("tok", 12), "token is not a string"},
		{"tok is null", with("tok", nullptr), "token is not a string"},
	};
	for (const HostileCase& c : cases) {
		SCOPED_TRACE(c.name);
		expect_refusal(NetProtocol::parse(c.value), c.error);
	}
}

TEST(NetProtocol, LenientPartsOfAnEnvelope) {
	Json env = NetProtocol::envelope(NetProtocol::READY, {{"ready", true}}, "tok", 5);
	// A missing token is tolerated, while one of the wrong type is refused in the test before
	// this. An id is never a reason for refusal in these cases: text or a missing key gives 0, and
	// 9.0 gives 9.
	env.erase("tok");
	env["id"] = "seven";
	const ParsedMessage parsed = NetProtocol::parse(env);
	ASSERT_TRUE(parsed.ok);
	EXPECT_EQ(parsed.token, "");
	EXPECT_EQ(parsed.id, 0);
	env.erase("id");
	EXPECT_EQ(NetProtocol::parse(env).id, 0);
	env["id"] = 9.0;
	EXPECT_EQ(NetProtocol::parse(env).id, 9);
}

TEST(NetProtocol, DecodeTakesOnlyBoundedJsonObjects) {
	// The brackets balance, so no syntax error ends the reading early. decode() has to give up on
	// its own and not run out of stack.
	std::string deep(100000, '[');
	deep += std::string(100000, ']');
	// A proper envelope in all but length: the padding alone takes MAX_MESSAGE_BYTES, and the text
	// around it goes over the limit.
	std::string oversized = R"({"v":1,"t":"ready","id":0,"tok":"","d":{"pad":")";
	oversized += std::string(NetProtocol::MAX_MESSAGE_BYTES, 'x');
	oversized += R"("}})";
	// The text with a nul byte is built with its length, 3, because a string made from the bare
	// literal would end at the nul and hold only the opening brace.
	const std::vector<std::pair<const char*, std::string>> refused = {
		{"empty", ""},
		{"not json", "hello there"},
		{"half an object", R"({"v":1,"t":)"},
		{"a list", "[1,2,3]"},
		{"a number", "42"},
		{"a text", R"("hi")"},
		{"bad utf-8", std::string("{\"name\":\"\xff\xfe\"}")},
		{"nul bytes", std::string("{\0}", 3)},
		{"too deep", deep},
		{"too long", oversized},
	};
	for (const auto& [name, text] : refused) {
		EXPECT_FALSE(NetProtocol::decode(text).has_value()) << name;
	}
	// Neither id nor tok is given, and the message is still good, since parse() has defaults for
	// both.
	const auto ok = NetProtocol::decode(R"({"v":1,"t":"ping","d":{}})");
	ASSERT_TRUE(ok.has_value());
	EXPECT_TRUE(NetProtocol::parse(*ok).ok);
}

TEST(NetProtocol, EncodeNeverThrowsOnBadText) {
	// The byte 0xff cannot occur in UTF-8, and the JSON library's dump throws on it by default, so
	// encode() must deal with it. The result also has to be readable again.
	const Json env = NetProtocol::envelope(NetProtocol::HELLO, {{"name", std::string("\xff")}});
	std::string text;
	EXPECT_NO_THROW(text = NetProtocol::encode(env));
	EXPECT_FALSE(text.empty());
	EXPECT_TRUE(NetProtocol::decode(text).has_value());
}

TEST(NetProtocol, LastSeqKeepsTheHighestAndNeverFallsBelowTheFallback) {
	// The batch is out of order on purpose: the answer is the highest number, 9, not the last, 7.
	EXPECT_EQ(NetProtocol::last_seq(Json{{{"seq", 4}}, {{"seq", 9}}, {{"seq", 7}}}), 9);
	EXPECT_EQ(NetProtocol::last_seq(Json::array(), 12), 12);
	EXPECT_EQ(NetProtocol::last_seq(Json{{{"type", "turn_changed"}}}, 5), 5);
	// The fallback is also a lower bound: 3 against a fallback of 8 gives 8.
	EXPECT_EQ(NetProtocol::last_seq(Json{{{"seq", 3}}}, 8), 8);
	// Items of any other shape are skipped; a batch that is no list gives the fallback.
	EXPECT_EQ(NetProtocol::last_seq(Json{1, "x", Json::array(), {{"seq", "20"}}, {{"seq", 6.0}}}, 2), 6);
	EXPECT_EQ(NetProtocol::last_seq(Json("events"), 3), 3);
	// These braces build an object and not a list, so this is no batch and its 50 is not read.
	EXPECT_EQ(NetProtocol::last_seq(Json{{"seq", 50}}, 3), 3);
}

TEST(NetProtocol, MintedTokensAreLongHexAndDistinct) {
	std::set<std::string> seen;
	for (int i = 0; i < 200; ++i) {
		const std::string token = NetProtocol::mint_token();
		EXPECT_EQ(token.size(), 32u);
		// npos means that no character outside the hex digits was found; either letter case is
		// accepted.
		EXPECT_EQ(token.find_first_not_of("0123456789abcdefABCDEF"), std::string::npos) << token;
		seen.insert(token);
	}
	// A set keeps equal tokens once, so 200 entries mean that none was repeated.
	EXPECT_EQ(seen.size(), 200u);
}

TEST(NetProtocol, TableMatchNames) {
	// The code is put into upper case, so a player who types it in small letters reaches the same
	// match.
	EXPECT_EQ(NetProtocol::match_name_for("ab3kz"), "kadi-t-AB3KZ");
	EXPECT_EQ(NetProtocol::match_name_for("ab3kz"), NetProtocol::match_name_for("AB3KZ"));
	EXPECT_EQ(NetProtocol::code_from_match(NetProtocol::match_name_for("7QX2M")), "7QX2M");
	// Starting with "kadi-" is not enough: a table's name begins with "kadi-t-", so other names
	// give no code.
	EXPECT_EQ(NetProtocol::code_from_match("kadi-hall"), "");
	EXPECT_EQ(NetProtocol::code_from_match(""), "");
	EXPECT_EQ(NetProtocol::code_from_match("kadi-"), "");
}

}  // namespace
}  // namespace kadi
