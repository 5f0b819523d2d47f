# The table screen's benchmark: building the screen and dealing, and a whole automatic round with
# the animations off, on the manual clock. Frame rendering figures come with the table views.
if(TARGET kadi_table)
	add_executable(table_bench ${CMAKE_CURRENT_LIST_DIR}/table_bench.cpp)
	target_link_libraries(table_bench PRIVATE kadi_table benchmark::benchmark)
endif()
