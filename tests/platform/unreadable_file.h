#pragma once
// Makes a file that exists unreadable for as long as the guard lives, also when the tests run as
// root: its permission bits go to none, and a root process lowers, for this thread only, the two
// capabilities that let it read past them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH). Both come back
// when the guard ends. is_unreadable() says whether that worked (checked with open()), so a test
// can skip cleanly where it cannot.
#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kadi::test {

class UnreadableFile {
public:
	explicit UnreadableFile(std::filesystem::path path) : _path(std::move(path)) {
		struct stat info {};
		if (::stat(_path.c_str(), &info) != 0) {
			return;
		}
		_mode = info.st_mode & 07777;
		::chmod(_path.c_str(), 0);
		if (::geteuid() == 0 && ::syscall(SYS_capget, &_header, _saved) == 0) {
			__user_cap_data_struct lowered[2] = {_saved[0], _saved[1]};
			lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
			_lowered = ::syscall(SYS_capset, &_header, lowered) == 0;
		}
	}
	~UnreadableFile() { restore(); }
	UnreadableFile(const UnreadableFile&) = delete;
	UnreadableFile& operator=(const UnreadableFile&) = delete;

	// Whether reading the file is refused right now.
	bool is_unreadable() const {
		const int fd = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd >= 0) {
			::close(fd);
			return false;
		}
		return errno == EACCES;
	}

	// Readable again (the guard's end does the same).
	void restore() {
		if (_lowered) {
			::syscall(SYS_capset, &_header, _saved);
			_lowered = false;
		}
		if (_mode) {
			::chmod(_path.c_str(), *_mode);
			_mode.reset();
		}
	}

private:
	std::filesystem::path _path;
	std::optional<mode_t> _mode;
	__user_cap_header_struct _header{_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct _saved[2] = {};
	bool _lowered = false;
};

}  // namespace kadi::test
