# The account, clubs and friends sheets opened (offline, the page each shows at once) and the
# leaderboard opened with boards of 12 and 100 local rows.
if(TARGET kadi_sheets)
	add_executable(online_sheets_bench ${CMAKE_CURRENT_LIST_DIR}/online_sheets_bench.cpp)
	target_link_libraries(online_sheets_bench PRIVATE kadi_sheets benchmark::benchmark)
	target_include_directories(online_sheets_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()
