# The table link: one action's round trip from client to host and back (admitted, applied,
# published), in process and over ENet on 127.0.0.1.
add_executable(link_bench link_bench.cpp)
target_link_libraries(link_bench PRIVATE kadi_net kadi_engine benchmark::benchmark)
