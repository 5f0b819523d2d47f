# The animation director's benchmark: a batch at speed 0 and 1, one frame with 30 cards in flight
# and 260 live particles, and an "--auto" round at speed 1, all on the manual clock.
if(TARGET kadi_table)
	add_executable(director_bench ${CMAKE_CURRENT_LIST_DIR}/director_bench.cpp)
	target_link_libraries(director_bench PRIVATE kadi_table benchmark::benchmark)
	# The stepped animation clock is the tests' own.
	target_include_directories(director_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endif()
