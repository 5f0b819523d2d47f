/*
 * Obtains the process's argument list from the first source that has one, strips the program name
 * and separator, and derives per-user file names from the profile named there. A list recorded by
 * set_program_arguments outranks the other sources and is kept in one unguarded global, so it
 * should be set before other threads read it.
 */
#include "platform/user_args.h"

#include <optional>

#include <QCoreApplication>
#include <QStringList>

#include "platform/json.h"

namespace kadi {

namespace {

// Optional, so that a recorded empty list still counts as recorded and does not fall through to Qt
// or /proc.
std::optional<Arguments> g_program_arguments;

// /proc/self/cmdline holds the arguments separated by NUL bytes.
Arguments arguments_from_proc() {
	Arguments out;
	const TextRead read = read_text_file("/proc/self/cmdline");
	if (!read.exists) {
		return out;
	}
	std::string current;
	for (const char c : read.text) {
		if (c == '\0') {
			// Pushed even when empty, so an argument of "" keeps its place.
			out.push_back(current);
			current.clear();
		} else {
			current += c;
		}
	}
	// Keeps a last argument that has no NUL after it.
	if (!current.empty()) {
		out.push_back(current);
	}
	return out;
}

bool is_plain_name_byte(unsigned char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
	       c == '.';
}

}  // namespace

void set_program_arguments(int argc, const char* const* argv) {
	Arguments all;
	for (int i = 0; argv != nullptr && i < argc; ++i) {
		// A null entry becomes "", so later arguments keep their positions.
		all.emplace_back(argv[i] != nullptr ? argv[i] : "");
	}
	g_program_arguments = std::move(all);
}

void set_program_arguments(Arguments argv) {
	g_program_arguments = std::move(argv);
}

Arguments user_arguments_of(const Arguments& argv) {
	if (argv.empty()) {
		return {};
	}
	auto first = argv.begin() + 1;
	// Only one separator directly after the program name is dropped; a later "--" stays in the
	// list.
	if (first != argv.end() && *first == ARGUMENT_SEPARATOR) {
		++first;
	}
	return Arguments(first, argv.end());
}

Arguments user_arguments() {
	if (g_program_arguments) {
		return user_arguments_of(*g_program_arguments);
	}
	if (QCoreApplication::instance() != nullptr) {
		Arguments all;
		for (const QString& arg : QCoreApplication::arguments()) {
			all.push_back(arg.toStdString());
		}
		return user_arguments_of(all);
	}
	return user_arguments_of(arguments_from_proc());
}

std::string profile_name(const Arguments& args, ProfilePick pick) {
	std::string found;
	// Stopping one short of the end ignores a trailing switch with no name. The name is not
	// stepped over: in "--profile --profile x", FIRST gives "--profile" and LAST gives "x".
	for (std::size_t i = 0; i + 1 < args.size(); ++i) {
		if (args[i] != PROFILE_SWITCH || args[i + 1].empty()) {
			continue;
		}
		found = args[i + 1];
		if (pick == ProfilePick::FIRST) {
			break;
		}
	}
	return found;
}

std::string profile_file_name(std::string_view stem, std::string_view extension, std::string_view profile) {
	std::string out(stem);
	if (!profile.empty()) {
		static constexpr char DIGITS[] = "0123456789ABCDEF";
		out += '_';
		for (const char ch : profile) {
			const auto c = static_cast<unsigned char>(ch);
			if (is_plain_name_byte(c)) {
				out += ch;
			} else {
				// "%" is not a plain byte either and becomes "%25", which keeps the encoding
				// unambiguous. The name "a/b" with stem "settings" and extension ".json" gives
				// "settings_a%2Fb.json".
				out += '%';
				out += DIGITS[c >> 4];
				out += DIGITS[c & 0x0f];
			}
		}
	}
	out += extension;
	return out;
}

std::string profile_file_name(std::string_view stem, std::string_view extension, const Arguments& args,
                              ProfilePick pick) {
	return profile_file_name(stem, extension, profile_name(args, pick));
}

}  // namespace kadi
