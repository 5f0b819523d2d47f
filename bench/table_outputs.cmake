# A table screenshot run and a film run of the built game, from the start of the process to the
# saved picture.
if(TARGET kadi)
	add_executable(table_outputs_bench ${CMAKE_CURRENT_LIST_DIR}/table_outputs_bench.cpp)
	target_link_libraries(table_outputs_bench PRIVATE kadi_table benchmark::benchmark)
	target_compile_definitions(table_outputs_bench PRIVATE KADI_GAME_PROGRAM="$<TARGET_FILE:kadi>")
	add_dependencies(table_outputs_bench kadi)
endif()
