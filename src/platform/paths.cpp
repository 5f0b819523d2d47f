/*
 * Finds the shipped data folder and the per-user folder by trying sources in a fixed order and
 * taking the first that fits, then judges other paths against them. Nothing is cached: each call
 * reads the environment again, so a changed variable takes effect at the next call.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <system_error>

#ifndef KADI_SOURCE_DATA_DIR
#define KADI_SOURCE_DATA_DIR "data"
#endif

namespace kadi {

namespace fs = std::filesystem;

namespace {

// Unset and empty variables both give an empty path, which callers take as a cue to try the next
// source.
fs::path env_path(const char* name) {
	const char* value = std::getenv(name);
	return value != nullptr && *value != '\0' ? fs::path(value) : fs::path();
}

// Resolves "." and ".." by text alone, without following links, so it also works for paths that do
// not exist yet. If the working directory cannot be found, the path stays relative.
fs::path normal(const fs::path& path) {
	std::error_code ec;
	fs::path absolute = fs::absolute(path, ec);
	return (ec ? path : absolute).lexically_normal();
}

}  // namespace

fs::path data_dir() {
	if (auto from_env = env_path("KADI_DATA_DIR"); !from_env.empty()) {
		return from_env;
	}
	std::error_code ec;
	const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
	if (!ec) {
		// build/bin/kadi finds the source tree's data two folders up.
		for (const fs::path& candidate : {exe.parent_path() / "data", exe.parent_path().parent_path() / "data",
		                                 exe.parent_path().parent_path().parent_path() / "data"}) {
			// A folder that is merely named "data" is passed over unless it holds one of these
			// two.
			if (fs::is_directory(candidate / "scenarios", ec) || fs::is_directory(candidate / "locale", ec)) {
				return candidate;
			}
		}
	}
	return fs::path(KADI_SOURCE_DATA_DIR);
}

fs::path user_dir() {
	if (auto from_env = env_path("KADI_USER_DIR"); !from_env.empty()) {
		return from_env;
	}
	if (auto xdg = env_path("XDG_DATA_HOME"); !xdg.empty()) {
		return xdg / "kadi";
	}
	if (auto home = env_path("HOME"); !home.empty()) {
		return home / ".local" / "share" / "kadi";
	}
	return fs::path(".kadi");
}

bool is_inside(const fs::path& path, const fs::path& folder) {
	const fs::path p = normal(path);
	const fs::path f = normal(folder);
	auto pi = p.begin();
	// Compares whole components, so "/a/data2" is not inside "/a/data", while a folder does count
	// as inside itself.
	for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
		if (fi->empty()) {
			continue;  // a trailing separator
		}
		if (pi == p.end() || *pi != *fi) {
			return false;
		}
	}
	return true;
}

bool is_same_file(const fs::path& a, const fs::path& b) {
	std::error_code ec;
	// Device and inode of the files the paths finally name; false when either is missing.
	return fs::equivalent(a, b, ec) && !ec;
}

fs::path resolve_data_path(const fs::path& path) {
	// A relative path is tested from the working directory: started beside the data folder,
	// "data/x" is already inside and stays as given instead of becoming "data/data/x".
	if (path.is_absolute() || is_inside(path, user_dir()) || is_inside(path, data_dir())) {
		return path;
	}
	return data_dir() / path;
}

}  // namespace kadi
