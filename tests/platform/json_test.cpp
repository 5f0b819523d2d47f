#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/json.h"

namespace kadi {

TEST(Json, SortedFileTextUsesTabsAndAscendingKeys) {
	Json value = Json::object();
	value["b"] = 1;
	value["a"] = Json::array({Json::object({{"d", 1}, {"c", 2}})});
	EXPECT_EQ(file_text(value), "{\n\t\"a\": [\n\t\t{\n\t\t\t\"c\": 2,\n\t\t\t\"d\": 1\n\t\t}\n\t],\n\t\"b\": 1\n}\n");
	EXPECT_EQ(compact(value), "{\"b\":1,\"a\":[{\"d\":1,\"c\":2}]}");
}

TEST(Json, ParseRefusesMalformedAndTooDeepText) {
	EXPECT_FALSE(parse_json("{\"a\":").has_value());
	EXPECT_FALSE(parse_json("").has_value());
	EXPECT_FALSE(parse_json(std::string(100000, '[')).has_value());
	EXPECT_TRUE(parse_json("[1, 2.5, \"x\"]").has_value());
}

TEST(Json, LenientReadersTakeWholeNumbersInAnyForm) {
	EXPECT_EQ(json_int(Json(3.0), -1), 3);
	EXPECT_EQ(json_int(Json("3"), -1), -1);
	EXPECT_EQ(json_int(Json(1e300), 0), INT64_MAX);
	EXPECT_EQ(json_int32(Json(1e12), 0), INT32_MAX);
	EXPECT_TRUE(is_integral(Json(4.0)));
	EXPECT_FALSE(is_integral(Json(4.5)));
	EXPECT_TRUE(json_bool(Json(1), false));
	EXPECT_EQ(json_string(Json(5), "x"), "x");
	EXPECT_TRUE(member(Json(5), "k").is_null());
}

TEST(Json, AtomicWriteReplacesWholeFile) {
	const auto dir = std::filesystem::temp_directory_path() / ("kadi-json-" + std::to_string(::getpid()));
	std::filesystem::remove_all(dir);
	const auto path = dir / "nested" / "file.json";
	ASSERT_TRUE(write_json_file(path, Json::object({{"k", 1}})));
	ASSERT_TRUE(write_json_file(path, Json::object({{"k", 2}})));
	const JsonRead read = read_json_file(path);
	ASSERT_EQ(read.status, JsonFileStatus::OK);
	EXPECT_EQ(read.value["k"], 2);
	int files = 0;
	for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path.parent_path())) {
		++files;
	}
	EXPECT_EQ(files, 1);  // no temporary left behind
	EXPECT_EQ(read_json_file(dir / "missing.json").status, JsonFileStatus::MISSING);
	std::filesystem::remove_all(dir);
}

}  // namespace kadi
