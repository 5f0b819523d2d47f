#include "dev/object_file.h"

namespace kadi {

namespace {

namespace problems = object_file_problems;

// The system's reason in the lower case of the tools' lines ("Permission denied" reads
// "permission denied").
std::string lower_first(std::string reason) {
	if (reason.empty()) {
		return std::string(problems::UNREADABLE);
	}
	if (reason[0] >= 'A' && reason[0] <= 'Z') {
		reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
	}
	return reason;
}

ObjectFile none(ObjectFileStatus status, std::string problem) {
	ObjectFile out;
	out.status = status;
	out.problem = std::move(problem);
	return out;
}

}  // namespace

ObjectFile read_object_file(const std::filesystem::path& path) {
	// The text reader, not read_json_file, so an unreadable file can say why.
	const TextRead text = read_text_file(path);
	if (!text.exists) {
		return text.unreadable ? none(ObjectFileStatus::UNREADABLE, lower_first(text.error))
		                       : none(ObjectFileStatus::NOT_FOUND, std::string(problems::NOT_FOUND));
	}
	if (text.text.find_first_not_of(" \t\r\n") == std::string::npos) {
		return none(ObjectFileStatus::EMPTY, std::string(problems::EMPTY));
	}
	std::optional<Json> parsed = parse_json(text.text);
	if (!parsed) {
		return none(ObjectFileStatus::INVALID, std::string(problems::INVALID));
	}
	if (!parsed->is_object()) {
		return none(ObjectFileStatus::NOT_OBJECT, std::string(problems::NOT_OBJECT));
	}
	ObjectFile out;
	out.status = ObjectFileStatus::OK;
	out.value = std::move(parsed);
	return out;
}

}  // namespace kadi
