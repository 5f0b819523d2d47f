// Capture files: the record checks behind the replay check, the analysis and the alignment.
#include <sstream>

#include "ai/alignment.h"
#include "ai/analysis.h"
#include "ai/capture_verify.h"
#include "ai/capture_keys.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
	const auto json = kadi::fuzz::parse(data, size);
	if (!json) {
		return 0;
	}
	// Records of the wrong shape skip only the loop below; the whole input still goes to both
	// summaries.
	const kadi::Json& records = kadi::member(*json, kadi::capture_keys::RECORDS);
	if (records.is_array()) {
		// The four checks run independently, so a record that one rejects still reaches the
		// others.
		for (const kadi::Json& record : records) {
			(void)kadi::flattened_log(record);
			(void)kadi::record_players(record);
			(void)kadi::replays_with_winners(record);
			(void)kadi::replays_every_move(record);
		}
	}
	std::ostringstream out;
	std::ostringstream err;
	kadi::CaptureAnalysis analysis;
	// Both summaries write into string streams, so odd input prints nothing to the console.
	analysis.add_capture("fuzz.json", *json, out, err);
	kadi::CaptureAlignment alignment;
	alignment.add_capture("fuzz.json", *json, out, err);
	return 0;
}
