#include "platform/git_stamp.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>

extern char** environ;

namespace kadi {

namespace fs = std::filesystem;

namespace {

constexpr int START_TIMEOUT_MS = 5000;
constexpr int FINISH_TIMEOUT_MS = 10000;

std::string run_git(const fs::path& folder) {
	QProcess git;
	git.setProcessChannelMode(QProcess::MergedChannels);
	if (!folder.empty()) {
		git.setWorkingDirectory(QString::fromStdString(folder.string()));
	}
	// Program and arguments go straight to exec: nothing here is read by a shell.
	git.start(QStringLiteral("git"), {QStringLiteral("rev-parse"), QStringLiteral("--short"), QStringLiteral("HEAD")});
	if (!git.waitForStarted(START_TIMEOUT_MS)) {
		return {};
	}
	git.closeWriteChannel();
	if (!git.waitForFinished(FINISH_TIMEOUT_MS)) {
		git.kill();
		git.waitForFinished(START_TIMEOUT_MS);
		return {};
	}
	if (git.exitStatus() != QProcess::NormalExit || git.exitCode() != 0) {
		return {};
	}
	return QString::fromUtf8(git.readAll()).trimmed().toStdString();
}

// Running git costs milliseconds (a process and git's own start); a series of captures in one
// process asks for the same stamp again and again. So the last answer is kept with everything git
// read to make it, as far as the repository has the plain layout (a .git folder, or a worktree's
// or submodule's .git file, found walking up on one file system; no GIT_ variable that could steer
// git; no included or alternate files). Anything else runs git every time.
//
// What git's answer rests on: the folder; the .git file; HEAD and the ref it names (loose or
// packed); every config file that can set the abbreviation; the packs (their object count sets
// the abbreviation's length); the loose objects that share the answer's first two digits (one
// of them could make the abbreviation ambiguous); and which git runs (PATH).
constexpr std::size_t SMALL_FILE = std::size_t{1} << 20;

// A file's contents, or nullopt when it cannot be read (absent, a folder, too big).
std::optional<std::string> read_small(const fs::path& path) {
	const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
	if (fd < 0) {
		return std::nullopt;
	}
	std::string text;
	char block[4096];
	for (;;) {
		const ssize_t n = ::read(fd, block, sizeof block);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0 || text.size() + static_cast<std::size_t>(n) > SMALL_FILE) {
			::close(fd);
			return std::nullopt;
		}
		if (n == 0) {
			break;
		}
		text.append(block, static_cast<std::size_t>(n));
	}
	::close(fd);
	return text;
}

std::string_view trimmed_line(std::string_view text) {
	while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
		text.remove_suffix(1);
	}
	return text;
}

// The key grows part by part; each part carries its length, so no two different sets of parts
// give the same key.
class Key {
public:
	void add(std::string_view label, std::string_view value) {
		_text.append(label);
		_text += ':';
		_text.append(std::to_string(value.size()));
		_text += ':';
		_text.append(value);
		_text += '\n';
	}
	// A file's contents, or that it is not there.
	void add_file(std::string_view label, const fs::path& path) {
		const auto text = read_small(path);
		add(label, text ? "+" + *text : std::string("-"));
	}
	// What changes whenever a folder's entries or a file is replaced: its identity and times.
	void add_stat(std::string_view label, const fs::path& path) {
		struct stat st {};
		if (::stat(path.c_str(), &st) != 0) {
			add(label, "-");
			return;
		}
		add(label, std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) +
		               ' ' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec) + ' ' +
		               std::to_string(st.st_ctim.tv_sec) + '.' + std::to_string(st.st_ctim.tv_nsec));
	}
	const std::string& text() const { return _text; }

private:
	std::string _text;
};

bool is_folder(const fs::path& path) {
	struct stat st {};
	return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool has_include(const std::string& key_text) {
	// Config files name other files with [include] and [includeIf]; those are not followed here.
	return key_text.find("include") != std::string::npos || key_text.find("Include") != std::string::npos;
}

// What the repository's plain layout gives: the key, and the objects folder (for the loose
// objects looked at once the answer is known). nullopt when the layout is not the plain one.
struct Layout {
	Key key;
	fs::path objects;
};

// GIT_ variables that only touch the network, prompts or authorship; any other may steer where
// git looks or what it prints.
bool leaves_stamp_alone(std::string_view rest) {
	constexpr std::string_view HARMLESS[] = {"SSL_",     "HTTP_",           "SSH",    "PROXY_", "ASKPASS",
	                                         "TERMINAL_PROMPT", "EDITOR", "PAGER",  "AUTHOR_", "COMMITTER_"};
	for (const std::string_view prefix : HARMLESS) {
		if (rest.substr(0, prefix.size()) == prefix) {
			return true;
		}
	}
	return false;
}

std::optional<Layout> layout_of(const fs::path& folder) {
	for (char** env = environ; env != nullptr && *env != nullptr; ++env) {
		if (std::strncmp(*env, "GIT_", 4) == 0 && !leaves_stamp_alone(*env + 4)) {
			return std::nullopt;
		}
	}
	std::error_code ec;
	const fs::path start = fs::canonical(folder.empty() ? fs::current_path(ec) : folder, ec);
	if (ec) {
		return std::nullopt;
	}
	struct stat first {};
	if (::stat(start.c_str(), &first) != 0) {
		return std::nullopt;
	}
	Layout layout;
	layout.key.add("folder", start.native());
	const char* path_env = std::getenv("PATH");
	layout.key.add("path", path_env != nullptr ? path_env : "");

	fs::path gitdir;
	for (fs::path dir = start;; dir = dir.parent_path()) {
		struct stat here {};
		if (::stat(dir.c_str(), &here) != 0 || here.st_dev != first.st_dev) {
			return std::nullopt;  // git stops at another file system
		}
		const fs::path dot = dir / ".git";
		struct stat st {};
		if (::lstat(dot.c_str(), &st) == 0) {
			if (S_ISDIR(st.st_mode)) {
				gitdir = dot;
			} else if (S_ISREG(st.st_mode)) {
				const auto text = read_small(dot);
				constexpr std::string_view PREFIX = "gitdir: ";
				if (!text || text->rfind(PREFIX, 0) != 0) {
					return std::nullopt;
				}
				layout.key.add("gitfile", *text);
				const fs::path named(std::string(trimmed_line(std::string_view(*text).substr(PREFIX.size()))));
				gitdir = named.is_absolute() ? named : dir / named;
			} else {
				return std::nullopt;
			}
			break;
		}
		// A folder that is a repository itself (a bare one, or inside .git): not the plain layout.
		if (::lstat((dir / "HEAD").c_str(), &st) == 0 && is_folder(dir / "refs")) {
			return std::nullopt;
		}
		if (dir == dir.parent_path()) {
			return std::nullopt;  // no repository: git fails, nothing to keep
		}
	}

	fs::path common = gitdir;
	if (const auto named = read_small(gitdir / "commondir")) {
		const fs::path to(std::string(trimmed_line(*named)));
		common = to.is_absolute() ? to : gitdir / to;
		layout.key.add("commondir", *named);
	}
	if (fs::exists(common / "objects" / "info" / "alternates", ec)) {
		return std::nullopt;
	}

	const auto head = read_small(gitdir / "HEAD");
	if (!head) {
		return std::nullopt;
	}
	layout.key.add("head", *head);
	constexpr std::string_view REF = "ref: ";
	if (head->rfind(REF, 0) == 0) {
		const std::string ref(trimmed_line(std::string_view(*head).substr(REF.size())));
		if (ref.rfind("refs/", 0) != 0 || ref.find("..") != std::string::npos) {
			return std::nullopt;
		}
		// These refs are each worktree's own; the rest are shared.
		const bool own = ref.rfind("refs/bisect/", 0) == 0 || ref.rfind("refs/worktree/", 0) == 0 ||
		                 ref.rfind("refs/rewritten/", 0) == 0;
		layout.key.add_file("ref", (own ? gitdir : common) / ref);
		layout.key.add_stat("packed", common / "packed-refs");
	}

	const std::size_t before_configs = layout.key.text().size();
	layout.key.add_file("config", common / "config");
	layout.key.add_file("worktree-config", gitdir / "config.worktree");
	layout.key.add_file("system-config", "/etc/gitconfig");
	const char* home = std::getenv("HOME");
	const char* xdg = std::getenv("XDG_CONFIG_HOME");
	layout.key.add("home", home != nullptr ? home : "");
	layout.key.add("xdg", xdg != nullptr ? xdg : "");
	if (home != nullptr) {
		layout.key.add_file("user-config", fs::path(home) / ".gitconfig");
	}
	if (xdg != nullptr && *xdg != '\0') {
		layout.key.add_file("xdg-config", fs::path(xdg) / "git" / "config");
	} else if (home != nullptr) {
		layout.key.add_file("xdg-config", fs::path(home) / ".config" / "git" / "config");
	}
	if (has_include(layout.key.text().substr(before_configs))) {
		return std::nullopt;
	}
	layout.objects = common / "objects";
	layout.key.add_stat("packs", layout.objects / "pack");
	return layout;
}

// The loose objects that could make this answer ambiguous sit in the folder of its first two digits.
void add_loose(Key& key, const fs::path& objects, const std::string& answer) {
	key.add_stat("loose", objects / answer.substr(0, 2));
}

struct Kept {
	std::string key;
	std::string answer;
};

std::mutex kept_lock;
std::optional<Kept> kept;  // under kept_lock

}  // namespace

std::string git_revision(const fs::path& folder) {
	std::optional<Layout> layout = layout_of(folder);
	if (layout) {
		const std::lock_guard<std::mutex> hold(kept_lock);
		if (kept && kept->answer.size() >= 2) {
			Key key = layout->key;
			add_loose(key, layout->objects, kept->answer);
			if (key.text() == kept->key) {
				return kept->answer;
			}
		}
	}
	// What git read is taken before it runs: a change meanwhile shows as a different key next time.
	std::string answer = run_git(folder);
	if (layout && answer.size() >= 2) {
		add_loose(layout->key, layout->objects, answer);
		const std::lock_guard<std::mutex> hold(kept_lock);
		kept = Kept{layout->key.text(), answer};
	}
	return answer;
}

}  // namespace kadi
