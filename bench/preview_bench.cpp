// How long the icon rasteriser takes, as the built tool started offscreen.
//
// BM_MakeIconsRun: kadi-make-icons in a game folder of its own (the shipped icon sources copied
// in), from the start of the process to its last "wrote" line (all five icons saved);
// to_exit_ms adds quitting. It holds the program's start (libraries, the application, fonts).
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench_main.h"
#include "bench_program.h"

namespace {

namespace fs = std::filesystem;

void BM_MakeIconsRun(benchmark::State& state) {
	const fs::path scratch = fs::temp_directory_path() / ("kadi-preview-bench-" + std::to_string(::getpid()));
	const fs::path shipped = KADI_SHIPPED_DATA;
	fs::create_directories(scratch / "assets" / "brand");
	// The icons are written into the scratch folder, never into the shipped data.
	fs::copy_file(shipped / "icon.svg", scratch / "icon.svg", fs::copy_options::overwrite_existing);
	for (const char* source : {"icon_foreground.svg", "icon_monochrome.svg"}) {
		fs::copy_file(shipped / "assets" / "brand" / source, scratch / "assets" / "brand" / source,
		              fs::copy_options::overwrite_existing);
	}
	kadi_bench::time_program_runs(state, {KADI_MAKE_ICONS}, {{"KADI_DATA_DIR", scratch.string()}},
	                              "wrote icon_bg_432.png");
	std::error_code ignored;
	fs::remove_all(scratch, ignored);
}
BENCHMARK(BM_MakeIconsRun)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace

int main(int argc, char** argv) { return kadi_bench::run_headless(argc, argv, "kadi-preview-bench"); }
