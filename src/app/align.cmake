add_executable(kadi-align ${CMAKE_CURRENT_LIST_DIR}/align_main.cpp)
target_link_libraries(kadi-align PRIVATE kadi_ai)
