// The revision stamp kept between asks: given again while the repository stays as it was, and
// always the very text git prints for the repository as it is now.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "platform/git_stamp.h"
#include "platform/scratch_folder.h"

namespace kadi {
namespace {

namespace fs = std::filesystem;

// Gives each test a repository with one commit and puts a wrapper named git first on PATH. The
// code under test finds the wrapper, which logs the run and hands over to the real git, while the
// helpers start the real binary by its full path and leave the count alone.
class KeptGitStamp : public testing::Test {
protected:
	void SetUp() override {
		// Looked up before PATH changes; afterwards the search would find the wrapper, which would
		// then run itself without end.
		_git = QStandardPaths::findExecutable(QStringLiteral("git")).toStdString();
		if (_git.empty()) {
			GTEST_SKIP() << "git is not installed";
		}
		repo = folder.path() / "repo";
		fs::create_directories(repo / "sub");
		// A git that counts its runs, found first on PATH, so a test can tell a kept answer from a
		// new run.
		const fs::path bin = folder.path() / "bin";
		fs::create_directories(bin);
		_count = folder.path() / "runs";
		const fs::path script = bin / "git";
		// The temporary stream closes at the end of this statement, so the script is complete
		// before it is run. The exec keeps git's own output and exit code.
		std::ofstream(script) << "#!/bin/sh\necho run >> '" << _count.string() << "'\nexec '" << _git << "' \"$@\"\n";
		::chmod(script.c_str(), 0755);
		const char* path = std::getenv("PATH");
		// Copied at once, because setenv may invalidate the string that getenv returned.
		_saved_path = path != nullptr ? path : "";
		::setenv("PATH", (bin.string() + ":" + _saved_path).c_str(), 1);
		ASSERT_TRUE(git(repo, {"init", "-q", "-b", "main"}));
		ASSERT_TRUE(commit(repo, "one"));
	}
	void TearDown() override {
		// TearDown also runs after a skipped SetUp; the saved path is then empty and PATH was
		// never changed.
		if (!_saved_path.empty()) {
			::setenv("PATH", _saved_path.c_str(), 1);
		}
	}

	// The real git, not counted.
	bool git(const fs::path& where, const QStringList& args, std::string* out = nullptr) {
		QProcess run;
		run.setWorkingDirectory(QString::fromStdString(where.string()));
		run.start(QString::fromStdString(_git), args);
		// The exit code means something only after a normal exit, so a timeout and a crash are
		// ruled out first.
		const bool ok = run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
		if (out != nullptr) {
			*out = QString::fromUtf8(run.readAllStandardOutput()).trimmed().toStdString();
		}
		return ok;
	}
	bool commit(const fs::path& where, const char* message) {
		// Identity and signing are set on the command line so that the commit does not depend on
		// the user's configuration.
		return git(where, {"-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false", "commit", "-q",
		                   "--allow-empty", "-m", message});
	}
	std::string short_head(const fs::path& where) {
		std::string out;
		EXPECT_TRUE(git(where, {"rev-parse", "--short", "HEAD"}, &out));
		return out;
	}
	// One line per wrapper run; before the first run there is no file, getline fails at once and
	// the count is 0.
	int runs() const {
		std::ifstream in(_count);
		int lines = 0;
		for (std::string line; std::getline(in, line);) {
			++lines;
		}
		return lines;
	}

	test::ScratchFolder folder;
	fs::path repo;

private:
	std::string _git;
	std::string _saved_path;
	fs::path _count;
};

TEST_F(KeptGitStamp, EveryAskGivesWhatGitPrintsNowAndGitRunsOnlyWhenTheRepositoryChanged) {
	const fs::path worktree = folder.path() / "wt";
	struct Step {
		const char* what;
		std::function<bool()> change;
		fs::path where;
		bool runs_git;
	};
	const auto none = [] { return true; };
	// The steps share one repository, so their order matters. A change of folder alone also costs
	// a run: the subfolder is asked right after the root with nothing changed, and git still runs
	// once.
	const std::vector<Step> steps = {
		{"first ask", none, repo, true},
		{"asked again", none, repo, false},
		{"from a subfolder", none, repo / "sub", true},
		{"the subfolder again", none, repo / "sub", false},
		{"a new commit", [&] { return commit(repo, "two"); }, repo / "sub", true},
		{"the same commit", none, repo / "sub", false},
		{"another branch checked out",
		 [&] { return git(repo, {"checkout", "-q", "-b", "side"}) && commit(repo, "three"); }, repo, true},
		{"head detached", [&] { return git(repo, {"checkout", "-q", "--detach", "HEAD~1"}); }, repo, true},
		{"back on a branch, its refs packed",
		 [&] { return git(repo, {"checkout", "-q", "main"}) && git(repo, {"pack-refs", "--all"}); }, repo, true},
		{"the branch moved inside the packed refs",
		 [&] {
			 // HEAD still names main, and the branch value changes only inside packed-refs, so
			 // watching HEAD and loose ref files would miss this.
			 return git(repo, {"update-ref", "refs/heads/main", "HEAD~1"}) && git(repo, {"pack-refs", "--all"});
		 },
		 repo, true},
		{"a longer abbreviation configured", [&] { return git(repo, {"config", "core.abbrev", "12"}); }, repo, true},
		{"objects packed", [&] { return git(repo, {"gc", "-q"}); }, repo, true},
		{"a worktree", [&] { return git(repo, {"worktree", "add", "-q", worktree.string().c_str(), "-b", "wt"}); },
		 worktree, true},
		{"the worktree again", none, worktree, false},
		{"a commit in the worktree", [&] { return commit(worktree, "four"); }, worktree, true},
		{"the main folder, its head untouched", none, repo, true},
		{"a commit in the main folder", [&] { return commit(repo, "five"); }, repo, true},
		{"nothing changed", none, repo, false},
	};
	std::string last;
	for (const Step& step : steps) {
		SCOPED_TRACE(step.what);
		ASSERT_TRUE(step.change());
		// Counted after the change and before the ask, so the difference holds only the runs made
		// by git_revision.
		const int before = runs();
		const std::string stamp = git_revision(step.where);
		EXPECT_EQ(stamp, short_head(step.where));
		EXPECT_EQ(runs() - before, step.runs_git ? 1 : 0);
		if (std::string(step.what) == "a new commit") {
			EXPECT_NE(stamp, last);
		}
		// The commit is the same as in the step before; only the length of its printed form
		// changes.
		if (std::string(step.what) == "a longer abbreviation configured") {
			EXPECT_EQ(stamp.size(), 12u);
		}
		last = stamp;
	}
}

TEST_F(KeptGitStamp, AFolderThatIsNoRepositoryAnyMoreGivesNothing) {
	EXPECT_EQ(git_revision(repo), short_head(repo));
	// The first ask left an answer that could be kept; it must not outlive the repository. Git
	// also searches parent folders, so the scratch folder has to lie outside any repository.
	fs::remove_all(repo / ".git");
	EXPECT_EQ(git_revision(repo), "");
}

}  // namespace
}  // namespace kadi
