#include "platform/user_files.h"

#include <cerrno>
#include <set>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log.h"

namespace kadi {

namespace fs = std::filesystem;

namespace {

// Far more than any folder will hold; stops the search on a folder that refuses every name.
constexpr int MAX_ASIDE_NUMBER = 10000;
// Owner read and write only.
constexpr unsigned PRIVATE_FILE_MODE = 0600;

// Files that were there but could not be read in this run, by their absolute normal path.
std::set<std::string>& held_files() {
	static std::set<std::string> held;
	return held;
}

std::string held_key(const fs::path& path) {
	std::error_code ec;
	const fs::path absolute = fs::absolute(path, ec);
	return (ec ? path : absolute).lexically_normal().string();
}

// Holds or releases path after a read of it.
void note_read(const fs::path& path, bool unreadable, const std::string& error, std::string_view tag) {
	if (!unreadable) {
		held_files().erase(held_key(path));
		return;
	}
	if (held_files().insert(held_key(path)).second) {
		log_line(tag, "could not read " + path.string() + " (" + error + "); keeping it as it is and using defaults");
	}
}

// Whether something is at path that cannot be opened and read as a regular file; a missing file is
// not. Opening is enough to tell, so nothing is read.
bool is_there_but_unreadable(const fs::path& path) {
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	if (fd < 0) {
		return errno != ENOENT && errno != ENOTDIR;
	}
	struct stat info {};
	const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
	::close(fd);
	return !regular;
}

// Whether path is held, after holding it when it cannot be read now: a write or a removal may come
// before any read of the file in this run.
bool hold_when_unreadable(const fs::path& path) {
	if (is_held_user_file(path)) {
		return true;
	}
	if (is_there_but_unreadable(path)) {
		held_files().insert(held_key(path));
		return true;
	}
	return false;
}

FileWrite refused_when_held(const fs::path& path) {
	FileWrite out;
	if (hold_when_unreadable(path)) {
		out.error = "not writing over " + path.string() + ": it could not be read";
	}
	return out;
}

}  // namespace

JsonRead read_user_json_file(const fs::path& path, std::string_view tag) {
	JsonRead out = read_json_file(path);
	note_read(path, out.status == JsonFileStatus::UNREADABLE, out.error, tag);
	return out;
}

TextRead read_user_text_file(const fs::path& path, std::string_view tag) {
	TextRead out = read_text_file(path);
	note_read(path, out.unreadable, out.error, tag);
	return out;
}

bool is_held_user_file(const fs::path& path) {
	return held_files().count(held_key(path)) > 0;
}

fs::path keep_file_aside(const fs::path& path, std::string_view tag) {
	std::error_code ec;
	if (is_held_user_file(path) || !fs::exists(fs::symlink_status(path, ec))) {
		return {};
	}
	for (int n = 1; n <= MAX_ASIDE_NUMBER; ++n) {
		fs::path aside = path;
		aside += ".corrupt-" + std::to_string(n);
		if (fs::exists(fs::symlink_status(aside, ec))) {
			continue;
		}
		fs::rename(path, aside, ec);
		if (ec) {
			break;
		}
		log_line(tag, "kept unreadable " + path.string() + " as " + aside.string());
		return aside;
	}
	log_line(tag, "could not move unreadable " + path.string() + " aside");
	return {};
}

FileWrite write_user_file_atomic(const fs::path& path, std::string_view text) {
	if (FileWrite refused = refused_when_held(path); !refused.error.empty()) {
		return refused;
	}
	return write_text_file_atomic(path, text);
}

FileWrite write_user_json_file(const fs::path& path, const Json& value) {
	return write_user_file_atomic(path, file_text(value));
}

FileWrite write_private_file_atomic(const fs::path& path, std::string_view text) {
	if (FileWrite refused = refused_when_held(path); !refused.error.empty()) {
		return refused;
	}
	return write_file_atomic(path, text, PRIVATE_FILE_MODE);
}

bool remove_user_file(const fs::path& path) {
	if (hold_when_unreadable(path)) {
		return false;
	}
	std::error_code ec;
	fs::remove(path, ec);
	return !fs::exists(fs::symlink_status(path, ec));
}

}  // namespace kadi
