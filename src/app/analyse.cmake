add_executable(kadi-analyse ${CMAKE_CURRENT_LIST_DIR}/analyse_main.cpp)
target_link_libraries(kadi-analyse PRIVATE kadi_ai)
