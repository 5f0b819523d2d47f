#pragma once
// What every preview tool shares: the run of a tool (help, switches, the offscreen platform, the
// body started on the first frame of the main loop, the exit code), the window the tool sizes, the
// screens it builds in it (the table and home screens as the game sets them up, or their quiet
// variants that stand still), scratch settings, waits on the real clock, captures of the window and
// the pictures saved from them.
//
// Previews are for looking at: no table a tool adds books records or sends reports, and a picture
// that cannot be saved is said on the error stream and ends the run with exit code 1.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QPointer>
#include <QSize>
#include <qcoro/qcorotask.h>

#include "game/table/table_screen.h"
#include "game/table/wait_hub.h"
#include "platform/clock.h"

class QGraphicsObject;
class QGraphicsScene;
class QGraphicsView;

namespace kadi {
class HomeScreen;
class TableWindow;
}  // namespace kadi

namespace kadi::preview {

// The game's own folders the pictures go to.
enum class Folder {
	SHOTS,     // <game folder>/dev/shots
	CAPTURES,  // <game folder>/captures
};
inline constexpr std::string_view SHOTS_FOLDER = "dev/shots";
inline constexpr std::string_view CAPTURES_FOLDER = "captures";
inline constexpr std::string_view PICTURE_SUFFIX = ".png";
// The line of a picture that could not be saved, followed by its path.
inline constexpr std::string_view COULD_NOT_WRITE = "could not write ";
// The exit codes of a run: a switch the tool does not know, and a failed save.
inline constexpr int BAD_SWITCH_EXIT = 2;
inline constexpr int FAILED_EXIT = 1;

// The folder inside the game's own folder (kadi::data_dir()), created on demand.
std::filesystem::path folder_path(Folder folder);

// The quiet table variants: the turn driver and the every-frame update do nothing, no screenshot
// or film run starts, and the options are the real command line's with seed 42, four players,
// animations off while it sets itself up and a non-empty "shot" (so the table leaves the window's
// size alone).
class QuietTable : public TableScreen {
public:
	static constexpr std::int64_t SEED = 42;
	static constexpr int PLAYERS = 4;
	static constexpr double ANIM = 0.0;
	explicit QuietTable(std::string shot) : _shot(std::move(shot)) {}
	TableOptions _cmdline_options() const override;
	QCoro::Task<> _drive() override;
	void _frame(double seconds) override;

protected:
	void _start_outputs(const TableOptions& options) override;

private:
	std::string _shot;
};
class GalleryTable : public QuietTable {
public:
	static constexpr std::string_view SHOT = "gallery";
	GalleryTable() : QuietTable(std::string(SHOT)) {}
};
class ReviewTable : public QuietTable {
public:
	static constexpr std::string_view SHOT = "review";
	ReviewTable() : QuietTable(std::string(SHOT)) {}
};

class Harness {
public:
	// The window's size before a tool sizes it: the game's own first size.
	static constexpr int DEFAULT_WIDTH = 360;
	static constexpr int DEFAULT_HEIGHT = 550;

	// Needs the application object; builds the scene and shows the window on it.
	explicit Harness(std::string tool_name = {});
	~Harness();
	Harness(const Harness&) = delete;
	Harness& operator=(const Harness&) = delete;

	// The window: a view on the scene, the program's own window class.
	QGraphicsScene& scene();
	QGraphicsView& window();
	// Windowed mode at this size, at once.
	void set_window_size(int width, int height);
	QSize window_size() const;

	// Scratch settings in captures/<file>: the settings store points at it, the live settings are
	// the defaults, and the language is "en". remove_scratch deletes the file.
	void isolate(const std::string& scratch_file);
	void remove_scratch();
	std::filesystem::path scratch_path() const { return _scratch; }

	// Screens, added under the scene's root and set up as the game does; freed by free_screen.
	enum class Table { REAL, GALLERY, REVIEW };
	TableScreen* add_table(Table variant = Table::REAL);
	// The quiet home (review): only the design size and the controls, nothing that runs.
	HomeScreen* add_home(bool review = false);
	// Takes the screen out of the scene, frees it, then waits a frame.
	QCoro::Task<> free_screen(QGraphicsObject* screen);

	// Waits on the real clock, counted by the harness's frame timer; false when the run is ending
	// (the tool must stop).
	QCoro::Task<bool> frames(int count);
	QCoro::Task<bool> seconds(double seconds);
	// Frame after frame while busy() holds, for at most limit seconds on the real clock (then the
	// caller goes on as if it had stopped); false when the run is ending. Pass a named function:
	// GCC 12 mishandles temporaries in an awaited expression.
	QCoro::Task<bool> frames_while(std::function<bool()> busy, double limit);
	// The same waits, then also whether the screen a tool stages is still there. The pointer is the
	// caller's own (it outlives the wait), so the call makes no temporary: GCC 12 mishandles
	// temporaries in an awaited expression.
	template <class Screen>
	QCoro::Task<bool> frames(int count, const QPointer<Screen>& screen) {
		const bool going = co_await frames(count);
		co_return going && screen;
	}
	template <class Screen>
	QCoro::Task<bool> seconds(double wait, const QPointer<Screen>& screen) {
		const bool going = co_await seconds(wait);
		co_return going && screen;
	}
	// A table added and given time to deal: one frame, then the window set to size (when given),
	// then settle seconds, then frames until its dealt cards have landed (at most LAND_SECONDS
	// more: a slow machine draws the deal in fewer frames, and a tool staging over flying cards
	// would picture them). Null when the run ends or the table went away meanwhile.
	static constexpr double LAND_SECONDS = 30.0;
	// After a position is staged the own hand slides into place card after card (the reflow and
	// its turn wave, under half a second): a picture of the staged table waits this long.
	static constexpr double STAGED_SETTLE_SECONDS = 0.8;
	QCoro::Task<QPointer<TableScreen>> settled_table(double settle, Table variant = Table::REAL, QSize size = {});
	// The next drawn frame, then the window's own picture (the viewport's widget grab).
	QCoro::Task<QImage> capture();
	// capture() saved as <name>.png (".png" not doubled) in the folder; prints nothing on success,
	// says "could not write PATH" on the error stream on failure (and the run then ends with 1).
	QCoro::Task<bool> save(Folder folder, const std::string& name);
	bool save_image(const QImage& image, const std::filesystem::path& path);
	// The path save() writes for a name.
	static std::filesystem::path picture_path(Folder folder, const std::string& name);

	// Normal lines on the standard output, verdicts of failure on the error stream; flushed.
	void out(const std::string& line);
	void err(const std::string& line);
	// The run ends with exit code 1 whatever the body returns (the check tool's failures).
	void fail();
	// Ends the run with exit code 1 and a line on the error stream when it is still going after
	// this many seconds; the waits then answer false.
	void limit_time(double seconds);

	bool save_failed() const { return _save_failed; }
	bool failed() const { return _failed; }
	bool ending() const { return _ending; }
	// The exit code for the body's: the body's, or 1 when a save failed or fail() was called.
	int exit_code(int body_code) const;
	// Ends the main loop with code (the run's end; waits answer false afterwards).
	void end(int code);

private:
	void _tick();

	std::string _tool;
	std::unique_ptr<QGraphicsScene> _scene;
	std::unique_ptr<TableWindow> _window;
	WaitHub _waits;
	TimerId _frame_timer = NO_TIMER;
	TimerId _limit_timer = NO_TIMER;
	std::filesystem::path _scratch;
	bool _save_failed = false;
	bool _failed = false;
	bool _ending = false;
	std::shared_ptr<int> _life = std::make_shared<int>(0);
};

// A contact sheet: the cells left to right and top to bottom in columns, one black pixel between
// them, every cell the size of the first (the table's film uses the same sheet).
QImage contact_sheet(const std::vector<QImage>& cells, int columns);
// A picture scaled to cell_width keeping its aspect (bilinear), in 8-bit RGBA.
QImage fit_cell(const QImage& picture, int cell_width);

// Runs a tool: "--help"/"-h" prints the usage (exit 0); a leading "--" is skipped; any other
// argument is a switch the tool does not know (a line on the error stream, exit 2). Without a
// display the offscreen platform is used. The body starts on the first frame of the main loop;
// the result is the body's code, or 1 when a save failed.
// A tool whose usage names SEED_SWITCH also takes "--seed N" (1 to TableScreen::MAX_RANDOM_SEED):
// its real tables deal from that seed. Every other switch is refused.
inline constexpr std::string_view SEED_SWITCH = "--seed";
int run_tool(int argc, char** argv, const char* name, const char* usage,
             std::function<QCoro::Task<int>(Harness&)> body);

}  // namespace kadi::preview

// Every tool is an entry of one program (bin/kadi-previews), started under its own name through a
// link kadi-<tool> beside it, so the tools share one copy of the game's code on disk. The build
// names each tool's entry (KADI_PREVIEW_ENTRY); a tool's source writes KADI_PREVIEW_MAIN(argc, argv)
// where a program would write its main.
#define KADI_PREVIEW_MAIN(argc, argv) int KADI_PREVIEW_ENTRY(int argc, char** argv)
