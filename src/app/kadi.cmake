# The game. Its screens live in src/game (the table in kadi_table, the home screen in kadi_home,
# the lobby in kadi_lobby); the program's router and window in kadi_program, which tests and
# benchmarks link too. The targets wait for those libraries to be part of the build.
if(TARGET kadi_table AND TARGET kadi_home AND TARGET kadi_lobby)
	add_library(kadi_program STATIC
		${CMAKE_CURRENT_LIST_DIR}/game_router.cpp
		${CMAKE_CURRENT_LIST_DIR}/game_program.cpp
	)
	set_target_properties(kadi_program PROPERTIES AUTOMOC ON)
	target_include_directories(kadi_program PUBLIC ${PROJECT_SOURCE_DIR}/src)
	target_link_libraries(kadi_program PUBLIC kadi_home kadi_lobby kadi_settings kadi_sheets kadi_table)
	add_executable(kadi ${CMAKE_CURRENT_LIST_DIR}/kadi_main.cpp)
	target_link_libraries(kadi PRIVATE kadi_program)
endif()
