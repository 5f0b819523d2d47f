# The networked table's host: what one published step costs it with three clients.
if(TARGET kadi_table)
	add_executable(table_net_bench ${CMAKE_CURRENT_LIST_DIR}/table_net_bench.cpp)
	target_link_libraries(table_net_bench PRIVATE kadi_table benchmark::benchmark)
endif()
