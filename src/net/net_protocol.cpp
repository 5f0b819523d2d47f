/*
 * Builds outgoing messages and turns incoming text back into checked ones. Outgoing payloads pass
 * through envelope and then encode; incoming text passes through decode, which limits its size and
 * insists on an object, and then parse, which checks the envelope field by field and narrows the
 * payload. A message handed over in process can go straight to parse. Problems come back as
 * values, an empty optional or a ParsedMessage with its error set. The remaining methods find the
 * newest sequence number, mint seat tokens and translate between room codes and match names.
 */
#include "net/net_protocol.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/crypto_random.h"

namespace kadi {

namespace {

// How far a real may sit from a whole number and still count as one; the wire carries whole
// numbers exactly, so this only absorbs rounding in a sender's arithmetic.
constexpr double INTEGRAL_TOLERANCE = 1e-9;
// 2^63: the first real outside the signed 64-bit range.
constexpr double INT64_LIMIT = 9223372036854775808.0;

// Replaces the first "%s" only; a format without one comes back unchanged.
std::string fill(std::string_view format, std::string_view value) {
	std::string out(format);
	if (const auto at = out.find("%s"); at != std::string::npos) {
		out.replace(at, 2, value);
	}
	return out;
}

// Each pass fills the leftmost "%d" still present, so the order of the arguments matters: 3 and 1
// give "speaks version 3, we speak 1".
std::string fill_numbers(std::string_view format, std::int64_t first, std::int64_t second) {
	std::string out(format);
	for (const std::int64_t value : {first, second}) {
		if (const auto at = out.find("%d"); at != std::string::npos) {
			out.replace(at, 2, std::to_string(value));
		}
	}
	return out;
}

ParsedMessage refusal(std::string error) {
	ParsedMessage out;
	out.error = std::move(error);
	return out;
}

// A real's whole number when it is one (within the tolerance) and fits 64 bits.
std::optional<std::int64_t> integral_value(double d) {
	// NaN has to be stopped here: it makes every comparison below false and would reach the cast.
	if (!std::isfinite(d)) {
		return std::nullopt;
	}
	const double whole = std::nearbyint(d);
	// Tested before the cast, which is undefined for a real out of range. The bounds differ
	// because -2^63 fits in 64 bits and 2^63 does not. 3.0000000001 passes as 3, while 2.5 gives
	// nothing.
	if (std::fabs(d - whole) > INTEGRAL_TOLERANCE || whole >= INT64_LIMIT || whole < -INT64_LIMIT) {
		return std::nullopt;
	}
	return static_cast<std::int64_t>(whole);
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool NetProtocol::is_type(std::string_view word) {
	return std::find(TYPES.begin(), TYPES.end(), word) != TYPES.end();
}

Json NetProtocol::envelope(std::string_view type, Json payload, std::string_view token, std::int64_t id) {
	Json out = Json::object();
	out[net_keys::VERSION] = VERSION;
	out[net_keys::TYPE] = std::string(type);
	out[net_keys::ID] = id;
	out[net_keys::TOKEN_FIELD] = std::string(token);
	out[net_keys::DATA] = std::move(payload);
	return out;
}

ParsedMessage NetProtocol::parse(const Json& raw) {
	if (!raw.is_object()) {
		return refusal(std::string(parse_errors::NOT_A_MESSAGE));
	}
	// Comes before the at() calls below, which throw on an absent key. The id and the token are
	// optional, so they are not in this list.
	for (const std::string_view key : {net_keys::VERSION, net_keys::TYPE, net_keys::DATA}) {
		if (raw.find(key) == raw.end()) {
			return refusal(fill(parse_errors::MISSING, key));
		}
	}
	const Json& version = raw.at(net_keys::VERSION);
	if (!version.is_number()) {
		return refusal(std::string(parse_errors::VERSION_NOT_A_NUMBER));
	}
	if (const std::int64_t spoken = json_int(version, 0); spoken != VERSION) {
		return refusal(fill_numbers(parse_errors::WRONG_VERSION, spoken, VERSION));
	}
	const Json& type = raw.at(net_keys::TYPE);
	// is_string goes first because get_ref throws when the value holds another type.
	if (!type.is_string() || !is_type(type.get_ref<const std::string&>())) {
		return refusal(std::string(parse_errors::UNKNOWN_TYPE));
	}
	const Json& data = raw.at(net_keys::DATA);
	if (!data.is_object()) {
		return refusal(std::string(parse_errors::PAYLOAD_NOT_A_DICTIONARY));
	}
	std::string token;
	// An absent token is read as "", but one that is present with the wrong type refuses the whole
	// message.
	if (const auto tok = raw.find(net_keys::TOKEN_FIELD); tok != raw.end()) {
		if (!tok->is_string()) {
			return refusal(std::string(parse_errors::TOKEN_NOT_A_STRING));
		}
		token = tok->get<std::string>();
	}
	ParsedMessage out;
	out.ok = true;
	out.type = type.get<std::string>();
	out.id = json_int(member(raw, net_keys::ID), 0);
	out.token = std::move(token);
	out.data = narrow(data);
	return out;
}

std::string NetProtocol::encode(const Json& message) { return compact(message); }

std::optional<Json> NetProtocol::decode(std::string_view text) {
	// Checked before parsing, so oversized text costs no parsing work. The limit counts bytes, and
	// a text of exactly 1048576 is still accepted.
	if (text.size() > MAX_MESSAGE_BYTES) {
		return std::nullopt;
	}
	auto value = parse_json(text);
	if (!value || !value->is_object()) {
		return std::nullopt;
	}
	return value;
}

Json NetProtocol::narrow(const Json& value) {
	// Built with an explicit stack rather than recursion, so no nesting depth can exhaust the call
	// stack. Each container of the result is sized before its children's addresses are taken, so
	// those addresses stay valid while the children are filled.
	Json out;
	// Pairs of a value still to be copied and the place in the result that receives it.
	std::vector<std::pair<const Json*, Json*>> pending;
	pending.emplace_back(&value, &out);
	while (!pending.empty()) {
		// Copied rather than referenced, because pop_back destroys the entry and later additions
		// may move the vector's storage.
		const auto [source, target] = pending.back();
		pending.pop_back();
		if (source->is_array()) {
			*target = Json::array();
			target->get_ref<Json::array_t&>().resize(source->size());
			for (std::size_t i = 0; i < source->size(); ++i) {
				pending.emplace_back(&(*source)[i], &(*target)[i]);
			}
		} else if (source->is_object()) {
			*target = Json::object();
			for (auto it = source->begin(); it != source->end(); ++it) {
				(*target)[it.key()] = nullptr;
			}
			// Both mappings hold the same keys in the same order, so stepping the two iterators
			// together keeps each value with its own slot.
			auto slot = target->begin();
			for (auto it = source->begin(); it != source->end(); ++it, ++slot) {
				pending.emplace_back(&it.value(), &slot.value());
			}
		} else if (source->is_number_float()) {
			// 7.0 becomes 7, while 7.5 is copied as it is.
			const auto whole = integral_value(source->get<double>());
			*target = whole ? Json(*whole) : *source;
		} else {
			*target = *source;
		}
	}
	return out;
}

// The order within the batch does not matter, and items without a numeric "seq" are skipped.
// Numbers 4, 9 and 7 with fallback 5 give 9; a lone 3 gives 5, as does anything that is not a
// list.
std::int64_t NetProtocol::last_seq(const Json& events, std::int64_t fallback) {
	std::int64_t best = fallback;
	if (!events.is_array()) {
		return best;
	}
	for (const Json& item : events) {
		const Json& seq = member(item, net_keys::SEQ);
		if (seq.is_number()) {
			best = std::max(best, json_int(seq, best));
		}
	}
	return best;
}

std::string NetProtocol::mint_token() { return crypto_random_hex(TOKEN_BYTES); }

// "ab3x" and "AB3X" both give "kadi-t-AB3X", so the case in which a code is typed does not split a
// table. Characters outside a to z pass unchanged.
std::string NetProtocol::match_name_for(std::string_view code) {
	std::string out(TABLE_PREFIX);
	out.reserve(TABLE_PREFIX.size() + code.size());
	for (const char c : code) {
		out += upper_ascii(c);
	}
	return out;
}

std::string NetProtocol::code_from_match(std::string_view name) {
	// substr shortens itself to a name smaller than the prefix, so such a name just compares
	// unequal.
	if (name.substr(0, TABLE_PREFIX.size()) != TABLE_PREFIX) {
		return {};
	}
	return std::string(name.substr(TABLE_PREFIX.size()));
}

}  // namespace kadi
