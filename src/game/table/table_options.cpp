#include "game/table/table_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <string_view>

#include "game/table/table_keys.h"
#include "locale/text_format.h"
#include "platform/log.h"

namespace kadi {

namespace {

namespace sw = table_switches;

std::string_view trimmed(std::string_view text) {
	const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
	while (!text.empty() && blank(text.front())) {
		text.remove_prefix(1);
	}
	while (!text.empty() && blank(text.back())) {
		text.remove_suffix(1);
	}
	return text;
}

// A whole number with an optional sign and nothing else; nothing when it does not fit.
std::optional<std::int64_t> whole_number(std::string_view text) {
	text = trimmed(text);
	if (!text.empty() && text.front() == '+') {
		text.remove_prefix(1);
		if (!text.empty() && text.front() == '-') {
			return std::nullopt;
		}
	}
	std::int64_t value = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
		return std::nullopt;
	}
	return value;
}

// A finite real in plain or exponent notation; nothing otherwise.
std::optional<double> real_number(std::string_view text) {
	text = trimmed(text);
	if (!text.empty() && text.front() == '+') {
		text.remove_prefix(1);
		if (!text.empty() && text.front() == '-') {
			return std::nullopt;
		}
	}
	double value = 0.0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
		return std::nullopt;
	}
	return value;
}

int clamp_to_int(std::int64_t value) {
	return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
	                                                 std::numeric_limits<int>::max()));
}

// An argument as a complaint shows it: control bytes written as \xNN, so a stray byte can
// neither cut the line short nor move the terminal.
std::string printable(std::string_view text) {
	static constexpr char HEX[] = "0123456789abcdef";
	std::string out;
	for (const char c : text) {
		const auto byte = static_cast<unsigned char>(c);
		if (byte < 0x20 || byte == 0x7f) {
			out += "\\x";
			out += HEX[byte >> 4];
			out += HEX[byte & 0x0f];
		} else {
			out += c;
		}
	}
	return out;
}

class Reader {
public:
	explicit Reader(OptionsRead& out) : _out(out) {}

	void complain(std::string_view pattern, const std::string& a, const std::string& b = {}) {
		_out.complaints.push_back(format_text(pattern, {printable(a), printable(b)}));
	}

	std::int64_t whole(const std::string& name, const std::string& value) {
		if (auto number = whole_number(value)) {
			return *number;
		}
		complain(table_keys::NOT_WHOLE, name, value);
		return 0;
	}

	double real(const std::string& name, const std::string& value) {
		if (auto number = real_number(value)) {
			return *number;
		}
		complain(table_keys::NOT_REAL, name, value);
		return 0.0;
	}

private:
	OptionsRead& _out;
};

}  // namespace

OptionsRead read_options(const Arguments& args) {
	OptionsRead out;
	TableOptions& o = out.options;
	Reader reader(out);

	using Flag = bool TableOptions::*;
	const std::pair<std::string_view, Flag> flags[] = {
		{sw::AUTO, &TableOptions::auto_mode},
		{sw::NO_RECORD, &TableOptions::no_record},
		{sw::HIDE_BOTS, &TableOptions::hide_bots},
		{sw::RANDOM_PLAYERS, &TableOptions::random_players},
		{sw::KNOCKOUT, &TableOptions::knockout},
		{sw::AS_PHONE, &TableOptions::as_phone},
		{sw::OPEN_HISTORY, &TableOptions::open_history},
		{sw::OPEN_CHAIN, &TableOptions::open_chain},
		{sw::OPEN_KADI, &TableOptions::open_kadi},
		{sw::OPEN_KNOCKOUT, &TableOptions::open_knockout},
		{sw::OPEN_DROPPED, &TableOptions::open_dropped},
		{sw::OPEN_LEFT, &TableOptions::open_left},
		{sw::OPEN_ENDED, &TableOptions::open_ended},
	};

	// Each valued switch: how its next argument is taken into the options.
	using Take = std::function<void(const std::string& name, const std::string& value)>;
	const auto whole_at_least = [&](int TableOptions::*field, int bound) -> Take {
		return [&o, &reader, field, bound](const std::string& name, const std::string& value) {
			o.*field = std::max(clamp_to_int(reader.whole(name, value)), bound);
		};
	};
	const auto whole_any = [&](int TableOptions::*field) -> Take {
		return [&o, &reader, field](const std::string& name, const std::string& value) {
			o.*field = clamp_to_int(reader.whole(name, value));
		};
	};
	const auto real_at_least = [&](double TableOptions::*field, double bound) -> Take {
		return [&o, &reader, field, bound](const std::string& name, const std::string& value) {
			o.*field = std::max(reader.real(name, value), bound);
		};
	};
	const auto text = [&](std::string TableOptions::*field) -> Take {
		return [&o, field](const std::string&, const std::string& value) { o.*field = value; };
	};
	const std::pair<std::string_view, Take> valued[] = {
		{sw::SEED, [&o, &reader](const std::string& name, const std::string& value) { o.seed = reader.whole(name, value); }},
		{sw::PLAYERS, whole_any(&TableOptions::players)},
		{sw::BOTS, whole_at_least(&TableOptions::bots, 0)},
		{sw::THRESHOLD, whole_at_least(&TableOptions::threshold, 1)},
		{sw::THINK, real_at_least(&TableOptions::think, 0.0)},
		{sw::ANIM, real_at_least(&TableOptions::anim, 0.0)},
		{sw::LOCALE, text(&TableOptions::locale)},
		{sw::TURN_SECONDS, real_at_least(&TableOptions::turn_seconds, 0.0)},
		{sw::LEAVE_AFTER, real_at_least(&TableOptions::leave_after, 0.0)},
		{sw::SCENARIO, text(&TableOptions::scenario)},
		{sw::SCENARIO_STEP, real_at_least(&TableOptions::scenario_step, 0.0)},
		{sw::SHOT, text(&TableOptions::shot)},
		{sw::SHOT_FRAMES, whole_any(&TableOptions::shot_frames)},
		{sw::FILM, text(&TableOptions::film)},
		{sw::FILM_EVERY, whole_at_least(&TableOptions::film_every, 1)},
		{sw::FILM_FRAMES, whole_at_least(&TableOptions::film_frames, 1)},
		{sw::FILM_AFTER, whole_at_least(&TableOptions::film_after, 0)},
	};

	const auto begins_switch = [](const std::string& arg) { return arg.rfind(sw::SWITCH_PREFIX, 0) == 0; };

	for (std::size_t i = 0; i < args.size(); ++i) {
		const std::string& arg = args[i];
		const bool has_next = i + 1 < args.size();
		bool known = false;

		for (const auto& [name, field] : flags) {
			if (arg == name) {
				o.*field = true;
				known = true;
			}
		}
		if (arg == sw::CAPTURE) {
			known = true;
			if (has_next && !begins_switch(args[i + 1])) {
				o.capture = args[++i];
			} else {
				o.capture = std::string();
			}
		} else if (arg == sw::PLAY_AGAIN) {
			known = true;
			if (has_next && !begins_switch(args[i + 1])) {
				++i;
				o.play_again = reader.real(arg, args[i]);
			} else {
				o.play_again = -1.0;
			}
		}
		for (const auto& [name, take] : valued) {
			if (arg != name) {
				continue;
			}
			known = true;
			if (has_next) {
				// The value is not stepped over: it is looked at as a switch in its own right next.
				take(arg, args[i + 1]);
			} else {
				reader.complain(table_keys::MISSING_VALUE, arg);
			}
		}
		if (known || !begins_switch(arg) || arg == sw::SWITCH_PREFIX) {
			continue;
		}
		const bool elsewhere = std::find(sw::OTHER_SWITCHES.begin(), sw::OTHER_SWITCHES.end(), arg) != sw::OTHER_SWITCHES.end();
		// The argument after a valued switch is its value even when it looks like a switch.
		const bool is_value = i > 0 && std::any_of(std::begin(valued), std::end(valued),
		                                           [&](const auto& entry) { return args[i - 1] == entry.first; });
		if (!elsewhere && !is_value) {
			reader.complain(table_keys::UNKNOWN_SWITCH, arg);
		}
	}
	if (o.bots > 0) {
		o.players = o.bots + 1;
	}
	return out;
}

TableOptions parse_options(const Arguments& args) {
	OptionsRead read = read_options(args);
	for (const std::string& line : read.complaints) {
		log_line(table_keys::LOG_TAG, line);
	}
	return std::move(read.options);
}

}  // namespace kadi
