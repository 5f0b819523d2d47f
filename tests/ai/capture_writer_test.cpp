// The capture writer puts its file on disk from a thread of its own while the caller goes on: the
// same bytes whether records come whole or streamed in chunks, a write that fails on that thread
// (a file size limit stands in for a full disk) fails finish() with the old file left as it was,
// and a writer dropped early leaves neither a file nor its thread behind. Each case runs in a
// folder on disk (written direct, past the kernel's cache) and, where there is one, in a memory
// folder (which refuses direct writes, so the usual writes are taken).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "ai/capture_keys.h"
#include "ai/capture_test_support.h"
#include "ai/notation.h"
#include "players/match_runner.h"

namespace kadi_test {
namespace {

namespace fs = std::filesystem;
using kadi::CaptureRecorder;
using kadi::CaptureWriter;
using kadi::MatchRunner;

// A scratch folder in /dev/shm (a memory file system), removed after; empty path where there is none.
class MemoryFolder {
public:
	MemoryFolder() {
		std::error_code ec;
		if (!fs::is_directory("/dev/shm", ec)) {
			return;
		}
		std::string pattern = "/dev/shm/kadi-capture-writer-XXXXXX";
		if (::mkdtemp(pattern.data()) != nullptr) {
			_path = pattern;
		}
	}
	~MemoryFolder() {
		std::error_code ec;
		if (!_path.empty()) {
			fs::remove_all(_path, ec);
		}
	}
	MemoryFolder(const MemoryFolder&) = delete;
	MemoryFolder& operator=(const MemoryFolder&) = delete;
	const fs::path& path() const { return _path; }

private:
	fs::path _path;
};

// The folders each case runs in: a name and the folder.
class WriterFolders : public testing::Test {
protected:
	std::vector<std::pair<std::string, fs::path>> folders() const {
		std::vector<std::pair<std::string, fs::path>> all{{"disk folder", _disk.path()}};
		if (!_memory.path().empty()) {
			all.emplace_back("memory folder", _memory.path());
		}
		return all;
	}

	kadi::TempFolder _disk;
	MemoryFolder _memory;
	kadi::ScopedEnv _user{"KADI_USER_DIR", (_disk.path() / "user").string()};
};

// A file size limit on this process while it stands: a write past it fails (EFBIG) as a write to
// a full disk does, instead of the signal ending the process.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes) {
		::getrlimit(RLIMIT_FSIZE, &_old);
		_old_handler = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = _old;
		limit.rlim_cur = _old.rlim_max == RLIM_INFINITY || bytes < _old.rlim_max ? bytes : _old.rlim_max;
		EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
	}
	~FileSizeLimit() {
		::setrlimit(RLIMIT_FSIZE, &_old);
		std::signal(SIGXFSZ, _old_handler);
	}
	FileSizeLimit(const FileSizeLimit&) = delete;
	FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
	rlimit _old{};
	void (*_old_handler)(int) = SIG_DFL;
};

std::size_t thread_count() {
	std::size_t count = 0;
	for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) {
		++count;
	}
	return count;
}

// Names in folder holding a temporary file's mark.
std::vector<std::string> temporaries_in(const fs::path& folder) {
	std::vector<std::string> found;
	for (const auto& entry : fs::directory_iterator(folder)) {
		const std::string name = entry.path().filename().string();
		if (name.find(".tmp-") != std::string::npos) {
			found.push_back(name);
		}
	}
	return found;
}

// Record texts that do not fill whole blocks: a long one and a short one.
std::vector<std::string> sample_records() {
	std::string longer;
	constexpr std::size_t LONG_BYTES = (std::size_t{3} << 20) + 123;
	while (longer.size() < LONG_BYTES) {
		longer += "{\n\t\t\t\"seed\": " + std::to_string(longer.size()) + "\n\t\t}";
	}
	return {longer, "{\n\t\t\t\"seed\": 5\n\t\t}"};
}

bool write_records(const fs::path& path, const std::vector<std::string>& records) {
	CaptureWriter writer(path);
	for (const std::string& record : records) {
		writer.add_text(record);
	}
	return writer.finish();
}

TEST_F(WriterFolders, AWriteFailingOnTheWritersThreadFailsFinishAndKeepsTheOldFile) {
	const std::vector<std::string> records = sample_records();
	for (const auto& [where, folder] : folders()) {
		SCOPED_TRACE(where);
		const fs::path reference = folder / "reference.json";
		ASSERT_TRUE(write_records(reference, records));
		const std::string whole = kadi::file_contents(reference);
		const auto size = static_cast<rlim_t>(whole.size());
		struct Limit {
			const char* name;
			rlim_t bytes;
		};
		const Limit limits[] = {
			{"inside the file's head", 100},
			{"halfway", size / 2},
			{"inside the last block", size - 10},
			{"the file's own size", size},
			{"a good way past it", size + (rlim_t{1} << 20)},
		};
		for (const Limit& limit : limits) {
			SCOPED_TRACE(limit.name);
			const fs::path target = folder / "capture.json";
			{
				std::ofstream old(target, std::ios::binary | std::ios::trunc);
				old << "the old capture";
			}
			bool written = false;
			{
				const FileSizeLimit room(limit.bytes);
				written = write_records(target, records);
			}
			const bool fits = limit.bytes >= size;
			EXPECT_EQ(written, fits);
			if (fits) {
				EXPECT_TRUE(kadi::file_contents(target) == whole) << "the file differs from the one written freely";
			} else {
				EXPECT_EQ(kadi::file_contents(target), "the old capture");
			}
			EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
		}
	}
}

TEST_F(WriterFolders, ADroppedWriterLeavesNoFileAndNoThread) {
	const std::vector<std::string> records = sample_records();
	const std::size_t threads_before = thread_count();
	struct Case {
		const char* name;
		int whole_records;    // records given whole
		bool half_streamed;  // then a record streamed but never closed
	};
	const Case cases[] = {
		{"nothing given", 0, false},
		{"two whole records", 2, false},
		{"a record half streamed", 1, true},
	};
	for (const auto& [where, folder] : folders()) {
		for (const Case& c : cases) {
			SCOPED_TRACE(std::string(where) + ", " + c.name);
			const fs::path kept = folder / "kept.json";
			const fs::path fresh = folder / "fresh.json";
			{
				std::ofstream old(kept, std::ios::binary | std::ios::trunc);
				old << "the old capture";
			}
			for (const fs::path& target : {kept, fresh}) {
				CaptureWriter writer(target);
				ASSERT_TRUE(writer.is_open());
				for (int i = 0; i < c.whole_records; ++i) {
					writer.add_text(records[static_cast<std::size_t>(i) % records.size()]);
				}
				if (c.half_streamed) {
					kadi::RecordText text(2);
					writer.open_record(text);
					text.text(records[0]);
					writer.take(text);
				}
			}
			EXPECT_EQ(kadi::file_contents(kept), "the old capture");
			EXPECT_FALSE(fs::exists(fresh));
			EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
			EXPECT_EQ(thread_count(), threads_before);
		}
	}
}

// A recorder streaming into a writer, both dropped before the record's finish (the run cut short,
// or played out), in either order: the writer's thread is gone, the recorder's waits idle for the
// process's next recorder (never one more a recorder), no file is left and the old one is kept.
// (Dropping the writer first takes it out of the recorder; the sanitizer build would see a late
// write into it.)
TEST_F(WriterFolders, ARecorderAndItsWriterDroppedMidGameLeaveNoFileAndNoThread) {
	{
		CaptureRecorder first;  // leaves the one idle thread the process keeps
	}
	const std::size_t threads_before = thread_count();
	const kadi::HouseRules rules;
	// Actions played: the run cut inside the first round, and the whole match.
	const int cut_after[] = {5, MatchRunner::MAX_ACTIONS};
	for (const auto& [where, folder] : folders()) {
		for (const int actions : cut_after) {
			for (const bool writer_first : {false, true}) {
				SCOPED_TRACE(std::string(where) + ", cut after " + std::to_string(actions) +
				             (writer_first ? ", writer dropped first" : ", recorder dropped first"));
				const fs::path kept = folder / "kept.json";
				{
					std::ofstream old(kept, std::ios::binary | std::ios::trunc);
					old << "the old capture";
				}
				auto writer = std::make_unique<CaptureWriter>(kept);
				auto recorder = std::make_unique<CaptureRecorder>();
				recorder->stream_to(writer.get(), 1);
				BotTable table = bot_table(7, 4);
				recorder->begin(7, table.names, table.personalities, rules, kadi::capture_modes::MATCH);
				const MatchRunner::Outcome outcome =
					MatchRunner::play_match(table.players, 7, rules, actions, false, false, recorder.get());
				EXPECT_EQ(outcome.completed, actions == MatchRunner::MAX_ACTIONS);
				if (writer_first) {
					writer.reset();
					recorder.reset();
				} else {
					recorder.reset();
					writer.reset();
				}
				EXPECT_EQ(kadi::file_contents(kept), "the old capture");
				EXPECT_EQ(temporaries_in(folder), std::vector<std::string>{});
				EXPECT_EQ(thread_count(), threads_before);
			}
		}
	}
}

// The recorder streaming into the writer, handing chunks over between rounds, gives the file that
// whole records give.
TEST_F(WriterFolders, StreamedRecordsGiveTheFileOfWholeRecords) {
	struct Series {
		const char* name;
		int seats;
		bool match;
		std::int64_t first_seed;
		int games;
	};
	const Series series_list[] = {
		{"matches of three", 3, true, 300, 2},
		{"matches of four", 4, true, 2026, 2},
		{"rounds of two", 2, false, 11, 3},
	};
	// Bytes after which a record is handed over at the next round: every round, a block, the default.
	const std::size_t chunks[] = {1, 4096, CaptureRecorder::STREAM_CHUNK};
	const kadi::HouseRules rules;
	const fs::path folder = folders().back().second;
	for (const Series& series : series_list) {
		SCOPED_TRACE(series.name);
		const std::string_view mode = series.match ? kadi::capture_modes::MATCH : kadi::capture_modes::ROUND;
		const auto play = [&](CaptureRecorder& recorder, std::int64_t seed) {
			BotTable table = bot_table(seed, series.seats);
			recorder.begin(seed, table.names, table.personalities, rules, mode);
			const MatchRunner::Outcome outcome =
				series.match
					? MatchRunner::play_match(table.players, seed, rules, MatchRunner::MAX_ACTIONS, false, false, &recorder)
					: MatchRunner::play_round(table.players, seed, rules, MatchRunner::MAX_ACTIONS, false, false, &recorder);
			EXPECT_TRUE(outcome.completed) << "seed " << seed;
		};
		const fs::path whole_file = folder / "whole.json";
		{
			CaptureWriter writer(whole_file);
			CaptureRecorder recorder;
			for (int k = 0; k < series.games; ++k) {
				play(recorder, series.first_seed + k);
				writer.add_text(recorder.finish());
			}
			ASSERT_TRUE(writer.finish());
		}
		const std::string whole = kadi::file_contents(whole_file);
		for (const std::size_t chunk : chunks) {
			SCOPED_TRACE("chunks of " + std::to_string(chunk));
			const fs::path streamed_file = folder / "streamed.json";
			CaptureWriter writer(streamed_file);
			CaptureRecorder recorder;
			recorder.stream_to(&writer, chunk);
			for (int k = 0; k < series.games; ++k) {
				play(recorder, series.first_seed + k);
				EXPECT_EQ(recorder.finish(), "");
			}
			EXPECT_EQ(writer.count(), static_cast<std::size_t>(series.games));
			ASSERT_TRUE(writer.finish());
			EXPECT_TRUE(kadi::file_contents(streamed_file) == whole) << "the streamed file differs";
		}
	}
}

}  // namespace
}  // namespace kadi_test
