add_executable(kadi-replay-capture ${CMAKE_CURRENT_LIST_DIR}/replay_capture_main.cpp)
target_link_libraries(kadi-replay-capture PRIVATE kadi_dev_capture)
