#pragma once
// The shipped data folder and the per-user folder.
//
// Shipped data: KADI_DATA_DIR, else a "data" folder found beside or above the executable, else the
// source tree's data folder. Per-user: KADI_USER_DIR, else $XDG_DATA_HOME/kadi, else
// ~/.local/share/kadi. Tests set KADI_USER_DIR so they never touch a real home.
#include <filesystem>

namespace kadi {

std::filesystem::path data_dir();
std::filesystem::path user_dir();
// True when path lies inside folder (both made absolute and normal first).
bool is_inside(const std::filesystem::path& path, const std::filesystem::path& folder);
// True when both paths name one existing file, whatever the spelling: through links, "..", another
// relative form or a second hard link.
bool is_same_file(const std::filesystem::path& a, const std::filesystem::path& b);
// A relative path that is not already inside either folder is taken inside the shipped data folder.
std::filesystem::path resolve_data_path(const std::filesystem::path& path);

}  // namespace kadi
