#include "net/room_code.h"

#include "platform/crypto_random.h"
#include "platform/rng.h"

namespace kadi {

namespace {

constexpr std::int64_t BASE = 32;

bool is_separator(char c) { return c == ' ' || c == '-' || c == '_' || c == '\t'; }

// The symbol a typed character stands for (upper case, look-alikes read as digits), or 0.
char canonical(char c) {
	if (c >= 'a' && c <= 'z') {
		c = static_cast<char>(c - 'a' + 'A');
	}
	if (c == 'O') {
		return '0';
	}
	if (c == 'I' || c == 'L') {
		return '1';
	}
	return RoomCode::ALPHABET.find(c) == std::string_view::npos ? '\0' : c;
}

std::int64_t unpredictable_seed() {
	const auto bytes = crypto_random_bytes(sizeof(std::int64_t));
	std::uint64_t seed = 0;
	for (const std::uint8_t b : bytes) {
		seed = (seed << 8) | b;
	}
	return static_cast<std::int64_t>(seed);
}

}  // namespace

std::string RoomCode::encode(std::int64_t value) {
	std::int64_t n = value % SPACE;
	if (n < 0) {
		n += SPACE;
	}
	std::string out(LENGTH, ALPHABET[0]);
	for (int i = LENGTH - 1; i >= 0; --i) {
		out[static_cast<std::size_t>(i)] = ALPHABET[static_cast<std::size_t>(n % BASE)];
		n /= BASE;
	}
	return out;
}

std::string RoomCode::normalize(std::string_view typed) {
	std::string out;
	for (const char c : typed) {
		if (is_separator(c)) {
			continue;
		}
		const char symbol = canonical(c);
		// A byte outside the alphabet (a bad symbol, or part of a letter of another script) spoils
		// the whole text; a sixth symbol can never become a code again, so stop there too.
		if (symbol == '\0' || out.size() == static_cast<std::size_t>(LENGTH)) {
			return {};
		}
		out += symbol;
	}
	return out.size() == static_cast<std::size_t>(LENGTH) ? out : std::string();
}

std::int64_t RoomCode::decode(std::string_view typed) {
	const std::string code = normalize(typed);
	if (code.empty()) {
		return -1;
	}
	std::int64_t n = 0;
	for (const char c : code) {
		n = n * BASE + static_cast<std::int64_t>(ALPHABET.find(c));
	}
	return n;
}

std::string RoomCode::generate(std::int64_t game_seed) {
	Rng rng(game_seed != 0 ? game_seed : unpredictable_seed());
	return encode(rng.range(0, SPACE - 1));
}

}  // namespace kadi
