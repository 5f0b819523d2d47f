#include "platform/git_stamp.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kadi {

namespace {

constexpr int START_TIMEOUT_MS = 5000;
constexpr int FINISH_TIMEOUT_MS = 10000;

}  // namespace

std::string git_revision(const std::filesystem::path& folder) {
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

}  // namespace kadi
