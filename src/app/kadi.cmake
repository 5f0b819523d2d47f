# The game. Its table screen and program live in src/game/table (kadi_table); the target waits for
# that library to be part of the build.
if(TARGET kadi_table)
	add_executable(kadi ${CMAKE_CURRENT_LIST_DIR}/kadi_main.cpp)
	target_link_libraries(kadi PRIVATE kadi_table)
endif()
