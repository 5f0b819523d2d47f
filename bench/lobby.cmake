# From "start" in the lobby to the first dealt frame on each client, in process: four lobbies and
# then four tables in one program, meeting through the stand-in game server on 127.0.0.1.
if(TARGET kadi_lobby AND TARGET kadi_test_support)
	add_executable(lobby_bench ${CMAKE_CURRENT_LIST_DIR}/lobby_bench.cpp)
	target_link_libraries(lobby_bench PRIVATE kadi_lobby kadi_test_support benchmark::benchmark)
	target_include_directories(lobby_bench PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
endif()
