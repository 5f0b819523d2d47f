# Reading JSON text: parse time per megabyte for long arrays of small objects.
add_executable(json_bench json_bench.cpp)
target_link_libraries(json_bench PRIVATE kadi_platform benchmark::benchmark)
