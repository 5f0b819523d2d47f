# The relayout after a resize of the game's window at 720 x 1100 and 1920 x 1080.
if(TARGET kadi_table)
	add_executable(table_layout_bench ${CMAKE_CURRENT_LIST_DIR}/table_layout_bench.cpp)
	target_link_libraries(table_layout_bench PRIVATE kadi_table benchmark::benchmark)
endif()
