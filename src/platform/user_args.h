#pragma once
// The program's user arguments and the profile they name.
//
// User arguments are the program's arguments after its name, with a leading lone "--" (the
// user-argument separator) skipped. "--profile" followed by a name selects a second set of per-user
// files: the name is joined to a file's stem with "_" ("settings_" + name + ".json"). The settings
// file takes the last such switch, every other per-user file the first.
#include <string>
#include <string_view>
#include <vector>

namespace kadi {

using Arguments = std::vector<std::string>;

inline constexpr std::string_view ARGUMENT_SEPARATOR = "--";
inline constexpr std::string_view PROFILE_SWITCH = "--profile";

// Records the program's full argument list (its name first); mains call this before anything
// reads per-user files.
void set_program_arguments(int argc, const char* const* argv);
void set_program_arguments(Arguments argv);
// The user arguments: from set_program_arguments, else from the Qt application object, else from
// the operating system's record of this process's command line.
Arguments user_arguments();
// The user arguments within a full argument list.
Arguments user_arguments_of(const Arguments& argv);

enum class ProfilePick { FIRST, LAST };
// The name after the first or last "--profile" that has a non-empty name after it; "" for none.
std::string profile_name(const Arguments& args, ProfilePick pick);
// stem + extension without a profile; stem + "_" + the name + extension with one. Bytes of the name
// other than letters, digits, "-", "_" and "." are written as "%" and two hex digits, so a name can
// never reach outside the folder and two different names never share a file.
std::string profile_file_name(std::string_view stem, std::string_view extension, std::string_view profile);
std::string profile_file_name(std::string_view stem, std::string_view extension, const Arguments& args,
                              ProfilePick pick);

}  // namespace kadi
