# The bots' benchmark: decisions per second per personality on mid-game positions, and whole
# four-bot matches per second through the match runner. Included from bench/CMakeLists.txt.
add_executable(bots_bench ${CMAKE_CURRENT_LIST_DIR}/bots_bench.cpp)
target_link_libraries(bots_bench PRIVATE kadi_players benchmark::benchmark)
