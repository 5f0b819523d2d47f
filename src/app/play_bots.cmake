add_executable(kadi-play-bots ${CMAKE_CURRENT_LIST_DIR}/play_bots_main.cpp)
target_link_libraries(kadi-play-bots PRIVATE kadi_demo)
