# The idle table's cost: process CPU per idle second and per drawn frame, in the game's window on
# a virtual X display started for the run (the offscreen platform without Xvfb).
if(TARGET kadi_table)
	add_executable(table_idle_bench ${CMAKE_CURRENT_LIST_DIR}/table_idle_bench.cpp)
	target_link_libraries(table_idle_bench PRIVATE kadi_table benchmark::benchmark)
endif()
