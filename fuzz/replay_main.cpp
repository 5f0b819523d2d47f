// Runs a fuzz target over files and folders of inputs once each, so the seed corpora double as a
// regression test in every build (libFuzzer itself is only used by scripts/fuzz).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run_file(const std::filesystem::path& path, int& count) {
	std::ifstream in(path, std::ios::binary);
	const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
	++count;
}

}  // namespace

int main(int argc, char** argv) {
	int count = 0;
	for (int i = 1; i < argc; ++i) {
		const std::filesystem::path path(argv[i]);
		if (std::filesystem::is_directory(path)) {
			for (const auto& entry : std::filesystem::directory_iterator(path)) {
				if (entry.is_regular_file()) {
					run_file(entry.path(), count);
				}
			}
		} else if (std::filesystem::is_regular_file(path)) {
			run_file(path, count);
		} else {
			std::fprintf(stderr, "no such input: %s\n", argv[i]);
			return 1;
		}
	}
	// Also the degenerate inputs every target must take.
	LLVMFuzzerTestOneInput(nullptr, 0);
	std::printf("%d inputs ran\n", count);
	return 0;
}
