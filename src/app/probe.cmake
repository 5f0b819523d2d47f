add_executable(kadi-probe ${CMAKE_CURRENT_LIST_DIR}/probe_main.cpp)
target_link_libraries(kadi-probe PRIVATE kadi_dev)
