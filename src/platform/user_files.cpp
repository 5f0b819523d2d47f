#include "platform/user_files.h"

#include <cerrno>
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

bool write_all(int fd, std::string_view text) {
	std::size_t done = 0;
	while (done < text.size()) {
		const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			return false;
		}
		done += static_cast<std::size_t>(n);
	}
	return true;
}

}  // namespace

fs::path keep_file_aside(const fs::path& path, std::string_view tag) {
	std::error_code ec;
	if (!fs::exists(fs::symlink_status(path, ec))) {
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

bool write_private_file_atomic(const fs::path& path, std::string_view text) {
	std::error_code ec;
	const fs::path folder = path.parent_path();
	if (!folder.empty()) {
		fs::create_directories(folder, ec);
	}
	fs::path temp = path;
	temp += ".tmp-" + std::to_string(::getpid());
	fs::remove(temp, ec);
	const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
	if (fd < 0) {
		return false;
	}
	const bool written = write_all(fd, text) && ::fsync(fd) == 0;
	const bool closed = ::close(fd) == 0;
	if (!written || !closed) {
		fs::remove(temp, ec);
		return false;
	}
	fs::rename(temp, path, ec);
	if (ec) {
		fs::remove(temp, ec);
		return false;
	}
	return true;
}

}  // namespace kadi
