# From the start of the game to the first drawn frame of the home screen: in process (the router
# builds the home screen and the scene is drawn once) and as the built program (a screenshot run).
if(TARGET kadi_program AND TARGET kadi)
	add_executable(home_bench ${CMAKE_CURRENT_LIST_DIR}/home_bench.cpp)
	target_link_libraries(home_bench PRIVATE kadi_program benchmark::benchmark)
	target_compile_definitions(home_bench PRIVATE KADI_GAME_PROGRAM="$<TARGET_FILE:kadi>")
	add_dependencies(home_bench kadi)
endif()
