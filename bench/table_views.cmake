# The table views' benchmark: one frame of the views (refresh with every view rebuilt, and the
# render of the scene into a 720 x 1100 picture) for hands of 7 and 30 cards.
add_executable(table_views_bench ${CMAKE_CURRENT_LIST_DIR}/table_views_bench.cpp)
target_link_libraries(table_views_bench PRIVATE kadi_game benchmark::benchmark)
target_include_directories(table_views_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
