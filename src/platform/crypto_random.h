#pragma once
// The cryptographic random source: the operating system's generator, for values that must not be
// guessed (seat tokens, device identities). Never seeded and never used for game randomness, which
// is the seeded Rng's alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kadi {

// A seat token is 16 bytes, a made-up device identity 12.
inline constexpr std::size_t TOKEN_BYTES = 16;
inline constexpr std::size_t DEVICE_ID_BYTES = 12;

std::vector<std::uint8_t> crypto_random_bytes(std::size_t count);
// count fresh bytes as lower-case hexadecimal, two characters per byte.
std::string crypto_random_hex(std::size_t count);
// Lower-case hexadecimal, two characters per byte.
std::string to_hex(const std::vector<std::uint8_t>& bytes);

}  // namespace kadi
