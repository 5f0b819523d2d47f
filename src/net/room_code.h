#pragma once
// Room codes: five symbols of a 32-symbol alphabet that leaves out I, L, O and U, the letters most
// easily misread, so a code survives being read aloud or copied off another screen. A code is the
// base-32 form of a number below SPACE, most significant symbol first, padded with "0".
//
// Typing is forgiven: case does not matter, spaces, tabs, "-" and "_" are skipped, and O, I and L
// read as the digits they look like.
#include <cstdint>
#include <string>
#include <string_view>

namespace kadi {

class RoomCode {
public:
	static constexpr std::string_view ALPHABET = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
	static constexpr int LENGTH = 5;
	// 32^5: the number of distinct codes.
	static constexpr std::int64_t SPACE = 33554432;

	// The code of value taken modulo SPACE into 0..SPACE-1 (so -1 is "ZZZZZ").
	static std::string encode(std::int64_t value);
	// The canonical code written in typed, or "" when it holds no code.
	static std::string normalize(std::string_view typed);
	// The number of the code written in typed, or -1.
	static std::int64_t decode(std::string_view typed);
	// A random code: from game_seed when it is not 0, else from an unpredictable seed.
	static std::string generate(std::int64_t game_seed = 0);
};

}  // namespace kadi
