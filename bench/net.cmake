# The table protocol and transports: envelope encoding and reading, the size of a per-seat state,
# and one message's round trip in process and over the local network on 127.0.0.1.
add_executable(net_bench net_bench.cpp)
target_link_libraries(net_bench PRIVATE kadi_net kadi_engine benchmark::benchmark)
