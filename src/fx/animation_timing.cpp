/*
 * Turns a JSON object of named numbers into a full table of timings, starting from the defaults so
 * that a bad entry costs only itself. One list pairs each field's name with its place in the
 * struct, and both lookup by name and parsing walk that list. Loading adds the file read and the
 * log line on top, and the shipped table is one such load kept for the process.
 */
#include "fx/animation_timing.h"

#include <cmath>

#include "platform/log.h"
#include "platform/paths.h"

namespace kadi {

namespace {

struct FieldSlot {
	std::string_view name;
	double AnimationTiming::* member;
};

// Expanded from the header's field macro, so a field added there is parsed and found by name with
// no edit here.
const std::vector<FieldSlot>& field_slots() {
	static const std::vector<FieldSlot> table = {
#define KADI_TIMING_SLOT(name, value) {#name, &AnimationTiming::name},
	    KADI_ANIMATION_TIMING_FIELDS(KADI_TIMING_SLOT)
#undef KADI_TIMING_SLOT
	};
	return table;
}

std::string joined(const std::vector<std::string>& names) {
	std::string text;
	for (const auto& name : names) {
		if (!text.empty()) {
			text += ", ";
		}
		text += name;
	}
	return text;
}

}  // namespace

const std::vector<std::string_view>& AnimationTiming::field_names() {
	static const std::vector<std::string_view> names = [] {
		std::vector<std::string_view> out;
		for (const auto& slot : field_slots()) {
			out.push_back(slot.name);
		}
		return out;
	}();
	return names;
}

double* AnimationTiming::field(std::string_view name) {
	for (const auto& slot : field_slots()) {
		if (slot.name == name) {
			return &(this->*slot.member);
		}
	}
	return nullptr;
}

const double* AnimationTiming::field(std::string_view name) const {
	// The cast is sound because the other overload only forms an address and writes nothing.
	return const_cast<AnimationTiming*>(this)->field(name);
}

TimingRead timing_from_json(const Json& document) {
	TimingRead read;
	if (!document.is_object()) {
		read.not_an_object = true;
		return read;
	}
	// Walks the known fields, not the document, so unknown names in a file are ignored without a
	// complaint.
	for (const auto& slot : field_slots()) {
		const Json& value = member(document, slot.name);
		// Only an absent entry is skipped silently; a written null goes on to the number check and
		// is refused.
		if (value.is_null() && !document.contains(slot.name)) {
			continue;
		}
		// Booleans are numbers to the JSON library; a timing is never one.
		const bool usable = value.is_number() && std::isfinite(value.get<double>()) && value.get<double>() >= 0.0;
		if (!usable) {
			read.refused.emplace_back(slot.name);
			continue;
		}
		double seconds = value.get<double>();
		// An interval of 0 passes the check above and becomes 0.25 here, while -1 was already
		// refused and keeps 2.4.
		if (&AnimationTiming::penalty_ping_interval == slot.member && seconds < AnimationTiming::MIN_PING_INTERVAL) {
			read.floored.emplace_back(slot.name);
			seconds = AnimationTiming::MIN_PING_INTERVAL;
		}
		read.timing.*slot.member = seconds;
	}
	return read;
}

std::string TimingRead::complaint() const {
	if (not_an_object) {
		return "is not an object; using the defaults";
	}
	std::string text;
	if (!refused.empty()) {
		text = "has values that are not numbers of at least 0, kept at their defaults: " + joined(refused);
	}
	if (!floored.empty()) {
		// With both lists filled, "; and " joins the parts, so "has" is said once.
		text += (text.empty() ? "has " : "; and ") + std::string("intervals raised to their floor: ") + joined(floored);
	}
	return text;
}

AnimationTiming load_animation_timing(const std::filesystem::path& path) {
	const JsonRead file = read_json_file(path);
	if (file.status != JsonFileStatus::OK) {
		const char* why = file.status == JsonFileStatus::MISSING     ? "missing"
		                  : file.status == JsonFileStatus::EMPTY      ? "empty"
		                  : file.status == JsonFileStatus::UNREADABLE ? "unreadable"
		                                                              : "not valid JSON";
		log_line(AnimationTiming::LOG_TAG, "timing file " + path.string() + " is " + why + "; using the defaults");
		return {};
	}
	TimingRead read = timing_from_json(file.value);
	if (!read.is_clean()) {
		log_line(AnimationTiming::LOG_TAG, "timing file " + path.string() + " " + read.complaint());
	}
	return read.timing;
}

const AnimationTiming& shipped_animation_timing() {
	// A director's timing member is a copy of this, so changing it leaves the shared table alone.
	static const AnimationTiming timing = load_animation_timing(resolve_data_path(std::string(AnimationTiming::FILE)));
	return timing;
}

}  // namespace kadi
