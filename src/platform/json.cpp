#include "platform/json.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kadi {

namespace {

// Links followed before a chain counts as a loop, as the system's own limit.
constexpr int MAX_LINK_HOPS = 40;
// Read and write for everyone, less the umask, as any new file.
constexpr unsigned NEW_FILE_MODE = 0666;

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

bool nests_deeper_than(std::string_view text, int limit) {
	int depth = 0;
	std::size_t i = 0;
	while (i < text.size()) {
		const char c = text[i];
		if (c == '"') {
			// Skip the string: brackets inside it are text. An escape hides the character after it.
			i = text.find_first_of("\"\\", i + 1);
			while (i != std::string_view::npos && text[i] == '\\') {
				i = text.find_first_of("\"\\", i + 2);
			}
			if (i == std::string_view::npos) {
				return false;  // an open string: the parser refuses it anyway
			}
		} else if (c == '[' || c == '{') {
			if (++depth > limit) {
				return true;
			}
		} else if (c == ']' || c == '}') {
			--depth;
		}
		++i;
	}
	return false;
}

std::optional<Json> parse_json(std::string_view text) {
	// The depth is checked on the text first: nlohmann's parse callback, the other way to stop at a
	// depth, rescans the parent array after every object it ends, which makes long lists quadratic.
	if (nests_deeper_than(text, MAX_JSON_DEPTH)) {
		return std::nullopt;
	}
	Json value = Json::parse(text.begin(), text.end(), nullptr, false);
	if (value.is_discarded()) {
		return std::nullopt;
	}
	return value;
}

std::string compact(const Json& value) {
	return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json sorted(const Json& value) {
	if (value.is_object()) {
		std::vector<std::string> keys;
		keys.reserve(value.size());
		for (auto it = value.begin(); it != value.end(); ++it) {
			keys.push_back(it.key());
		}
		std::sort(keys.begin(), keys.end());
		Json out = Json::object();
		for (const auto& key : keys) {
			out[key] = sorted(value.at(key));
		}
		return out;
	}
	if (value.is_array()) {
		Json out = Json::array();
		for (const auto& item : value) {
			out.push_back(sorted(item));
		}
		return out;
	}
	return value;
}

std::string file_text(const Json& value) {
	return sorted(value).dump(1, '\t', false, Json::error_handler_t::replace) + "\n";
}

bool is_integral(const Json& value) {
	if (value.is_number_integer()) {
		return true;
	}
	if (value.is_number_float()) {
		const double d = value.get<double>();
		return std::isfinite(d) && std::floor(d) == d;
	}
	return false;
}

std::int64_t json_int(const Json& value, std::int64_t fallback) {
	if (value.is_number_unsigned()) {
		const auto u = value.get<std::uint64_t>();
		return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
			       ? std::numeric_limits<std::int64_t>::max()
			       : static_cast<std::int64_t>(u);
	}
	if (value.is_number_integer()) {
		return value.get<std::int64_t>();
	}
	if (value.is_number_float()) {
		const double d = value.get<double>();
		if (!std::isfinite(d)) {
			return fallback;
		}
		// 2^63 is the first double outside the signed range.
		if (d >= 9223372036854775808.0) {
			return std::numeric_limits<std::int64_t>::max();
		}
		if (d < -9223372036854775808.0) {
			return std::numeric_limits<std::int64_t>::min();
		}
		return static_cast<std::int64_t>(d);
	}
	return fallback;
}

int json_int32(const Json& value, int fallback) {
	const std::int64_t v = json_int(value, fallback);
	if (v > std::numeric_limits<int>::max()) {
		return std::numeric_limits<int>::max();
	}
	if (v < std::numeric_limits<int>::min()) {
		return std::numeric_limits<int>::min();
	}
	return static_cast<int>(v);
}

bool json_bool(const Json& value, bool fallback) {
	if (value.is_boolean()) {
		return value.get<bool>();
	}
	if (value.is_number()) {
		return value.get<double>() != 0.0;
	}
	return fallback;
}

std::string json_string(const Json& value, std::string_view fallback) {
	if (value.is_string()) {
		return value.get<std::string>();
	}
	return std::string(fallback);
}

const Json& member(const Json& object, std::string_view key) {
	static const Json null_value;
	if (!object.is_object()) {
		return null_value;
	}
	const auto it = object.find(key);
	return it == object.end() ? null_value : *it;
}

TextRead read_text_file(const std::filesystem::path& path) {
	TextRead out;
	// Non-blocking, so a pipe put in the file's place cannot stall the reader.
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
	if (fd < 0) {
		// Only "no such file" (or a path through a file, where none can be) means missing.
		if (errno != ENOENT && errno != ENOTDIR) {
			out.unreadable = true;
			out.error = std::strerror(errno);
		}
		return out;
	}
	struct stat info {};
	if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
		out.unreadable = true;
		out.error = "not a regular file";
		::close(fd);
		return out;
	}
	std::string text;
	char buffer[1 << 16];
	while (true) {
		const ssize_t n = ::read(fd, buffer, sizeof buffer);
		if (n < 0) {
			if (errno == EINTR) {
				continue;
			}
			out.unreadable = true;
			out.error = std::strerror(errno);
			::close(fd);
			return out;
		}
		if (n == 0) {
			break;
		}
		text.append(buffer, static_cast<std::size_t>(n));
	}
	::close(fd);
	out.exists = true;
	out.text = std::move(text);
	return out;
}

JsonRead read_json_file(const std::filesystem::path& path) {
	JsonRead out;
	const TextRead text = read_text_file(path);
	if (!text.exists) {
		out.status = text.unreadable ? JsonFileStatus::UNREADABLE : JsonFileStatus::MISSING;
		out.error = text.error;
		return out;
	}
	if (text.text.find_first_not_of(" \t\r\n") == std::string::npos) {
		out.status = JsonFileStatus::EMPTY;
		return out;
	}
	auto parsed = parse_json(text.text);
	if (!parsed) {
		out.status = JsonFileStatus::INVALID;
		return out;
	}
	out.status = JsonFileStatus::OK;
	out.value = std::move(*parsed);
	return out;
}

WriteTarget write_target(const std::filesystem::path& path) {
	WriteTarget out{path, {}};
	for (int hops = 0;; ++hops) {
		struct stat info {};
		if (::lstat(out.path.c_str(), &info) != 0) {
			return out;  // missing (a new file), or a folder we cannot search: the write will say
		}
		if (S_ISREG(info.st_mode)) {
			return out;
		}
		if (!S_ISLNK(info.st_mode)) {
			out.error = "not replacing " + path.string() + ": it is not a regular file";
			return out;
		}
		if (hops == MAX_LINK_HOPS) {
			out.error = "not replacing " + path.string() + ": too many levels of symbolic links";
			return out;
		}
		std::error_code ec;
		const std::filesystem::path next = std::filesystem::read_symlink(out.path, ec);
		if (ec) {
			out.error = "not replacing " + path.string() + ": its link cannot be read";
			return out;
		}
		// A relative link is relative to the folder that holds it.
		out.path = next.is_absolute() ? next : out.path.parent_path() / next;
	}
}

FileWrite write_file_atomic(const std::filesystem::path& path, std::string_view text, unsigned mode) {
	FileWrite out;
	const WriteTarget target = write_target(path);
	if (!target.error.empty()) {
		out.error = target.error;
		return out;
	}
	std::error_code ec;
	const auto folder = target.path.parent_path();
	if (!folder.empty()) {
		std::filesystem::create_directories(folder, ec);
	}
	auto temp = target.path;
	temp += ".tmp-" + std::to_string(::getpid());
	// A temporary left by an earlier run of this process id goes; the new one is made afresh, never
	// opened through whatever stood there.
	std::filesystem::remove(temp, ec);
	const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
	if (fd < 0) {
		return out;
	}
	const bool written = write_all(fd, text) && ::fsync(fd) == 0;
	const bool closed = ::close(fd) == 0;
	if (!written || !closed) {
		std::filesystem::remove(temp, ec);
		return out;
	}
	std::filesystem::rename(temp, target.path, ec);
	if (ec) {
		std::filesystem::remove(temp, ec);
		return out;
	}
	out.ok = true;
	return out;
}

FileWrite write_text_file_atomic(const std::filesystem::path& path, std::string_view text) {
	return write_file_atomic(path, text, NEW_FILE_MODE);
}

FileWrite write_json_file(const std::filesystem::path& path, const Json& value) {
	return write_text_file_atomic(path, file_text(value));
}

}  // namespace kadi
