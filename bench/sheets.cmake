# The round's sheets: opening the results sheet for four seats, and the play log's page of twelve
# rows (the first page, and the next one from the more button).
add_executable(sheets_bench ${CMAKE_CURRENT_LIST_DIR}/sheets_bench.cpp)
target_link_libraries(sheets_bench PRIVATE kadi_game benchmark::benchmark)
target_include_directories(sheets_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
