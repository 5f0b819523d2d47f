/*
 * Draws system random numbers 32 bits at a time, cuts them into bytes and spells bytes as
 * hexadecimal text.
 */
#include "platform/crypto_random.h"

#include <QRandomGenerator>

namespace kadi {

std::vector<std::uint8_t> crypto_random_bytes(std::size_t count) {
	std::vector<std::uint8_t> bytes(count);
	QRandomGenerator* source = QRandomGenerator::system();
	std::size_t filled = 0;
	while (filled < count) {
		std::uint32_t word = source->generate();
		// The second test ends mid-word: for a count of 6, the second word gives two bytes and the
		// rest is dropped.
		for (int i = 0; i < 4 && filled < count; ++i) {
			bytes[filled++] = static_cast<std::uint8_t>(word & 0xffu);
			word >>= 8;
		}
	}
	return bytes;
}

std::string to_hex(const std::vector<std::uint8_t>& bytes) {
	static constexpr char DIGITS[] = "0123456789abcdef";
	std::string out;
	out.reserve(bytes.size() * 2);
	for (const std::uint8_t b : bytes) {
		// High digit first, so 10 becomes "0a", zero kept.
		out += DIGITS[b >> 4];
		out += DIGITS[b & 0x0f];
	}
	return out;
}

std::string crypto_random_hex(std::size_t count) {
	return to_hex(crypto_random_bytes(count));
}

}  // namespace kadi
