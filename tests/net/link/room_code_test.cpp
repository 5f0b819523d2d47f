/*
 * Checks that room numbers and five-symbol codes convert both ways without loss. Fixed values pin
 * the digit order and the wrap at the ends of the range, then a wide sample goes through encode
 * and decode. Later tests feed in loosely typed and unusable text, the latter giving an empty
 * string or -1.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "net/room_code.h"

namespace kadi {
namespace {

TEST(RoomCode, EncodeIsBase32MostSignificantFirst) {
	EXPECT_EQ(RoomCode::encode(0), "00000");
	EXPECT_EQ(RoomCode::encode(32), "00010");
	EXPECT_EQ(RoomCode::encode(31), "0000Z");
	// 1 * 32^4 + 10 (A) * 32 + 17 (H, the 18th symbol) = 1048576 + 320 + 17.
	EXPECT_EQ(RoomCode::encode(1048913), "100AH");
	EXPECT_EQ(RoomCode::encode(RoomCode::SPACE - 1), "ZZZZZ");
	// Numbers outside the range wrap modulo SPACE, negatives included: -SPACE - 32 becomes SPACE -
	// 32, whose lowest digit is 0.
	EXPECT_EQ(RoomCode::encode(-1), "ZZZZZ");
	EXPECT_EQ(RoomCode::encode(RoomCode::SPACE), "00000");
	EXPECT_EQ(RoomCode::encode(-RoomCode::SPACE - 32), "ZZZZ0");
}

TEST(RoomCode, NumbersAndCodesCorrespond) {
	// Both ends of the range, where padding and the top digit matter, and a prime stride through
	// the whole of it, which passes through every symbol in every position.
	constexpr std::int64_t EDGE = 1 << 16;
	constexpr std::int64_t STRIDE = 997;
	std::vector<std::int64_t> values;
	for (std::int64_t v = 0; v < EDGE; ++v) {
		values.push_back(v);
		values.push_back(RoomCode::SPACE - 1 - v);
	}
	for (std::int64_t v = 0; v < RoomCode::SPACE; v += STRIDE) {
		values.push_back(v);
	}
	std::set<std::string> codes;
	for (const std::int64_t v : values) {
		const std::string code = RoomCode::encode(v);
		ASSERT_EQ(code.size(), 5u) << v;
		ASSERT_EQ(code.find_first_not_of(RoomCode::ALPHABET), std::string::npos) << v;
		ASSERT_EQ(RoomCode::decode(code), v) << code;
		codes.insert(code);
	}
	// The samples overlap, since 0, 997, 1994 and so on also lie below EDGE, so the codes are
	// counted against the distinct values, not against values.size().
	std::set<std::int64_t> distinct(values.begin(), values.end());
	EXPECT_EQ(codes.size(), distinct.size());
}

TEST(RoomCode, SloppyTypingNormalizes) {
	const std::vector<std::pair<const char*, const char*>> typed = {
		{"ab3kz", "AB3KZ"},
		{"AB3KZ", "AB3KZ"},
		{"ab-3kz", "AB3KZ"},
		{"  a_b 3\tk-z  ", "AB3KZ"},
		{"\tAB3KZ\t", "AB3KZ"},
		{"--a--b--3--k--z--", "AB3KZ"},
		{"o0o0o", "00000"},
		{"OiLl1", "01111"},
		{"IiLlO", "1111" "0"},
	};
	for (const auto& [input, code] : typed) {
		EXPECT_EQ(RoomCode::normalize(input), code) << '"' << input << '"';
		EXPECT_EQ(RoomCode::decode(input), RoomCode::decode(code)) << '"' << input << '"';
	}
}

TEST(RoomCode, TextsThatHoldNoCode) {
	// One literal is split because B3 would otherwise be read as part of the hex escape. The text
	// with an inner NUL states its length, as a plain C string would end after AB3 and be refused
	// merely for being short.
	const std::vector<std::string> refused = {
		"", "    ", "ab3k", "ab3kzq", "ab3kz1", "AB!KZ", "ABUKZ", "uAB3KZ", "AB3KZ!", "AB3 KZ U",
		"AB3K\xc3\xa9", "\xce\x91" "B3KZ",  // letters of other scripts
		std::string("AB3\0KZ", 6), std::string(100000, 'A'),
	};
	for (const std::string& input : refused) {
		EXPECT_EQ(RoomCode::normalize(input), "") << '"' << input.substr(0, 20) << '"';
		EXPECT_EQ(RoomCode::decode(input), -1) << '"' << input.substr(0, 20) << '"';
	}
}

TEST(RoomCode, GeneratedCodesReadBackAndFollowTheSeed) {
	for (const std::int64_t seed : {0, 1, 42, -7}) {
		const std::string code = RoomCode::generate(seed);
		EXPECT_EQ(RoomCode::normalize(code), code);
		EXPECT_NE(RoomCode::decode(code), -1);
	}
	EXPECT_EQ(RoomCode::generate(1234), RoomCode::generate(1234));
	EXPECT_EQ(RoomCode::generate(99), RoomCode::generate(99));
	// Unseeded codes come from the system's random source: twenty of them are not all one code.
	std::set<std::string> unseeded;
	for (int i = 0; i < 20; ++i) {
		unseeded.insert(RoomCode::generate());
	}
	EXPECT_GT(unseeded.size(), 1u);
}

}  // namespace
}  // namespace kadi
