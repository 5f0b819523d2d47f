add_executable(kadi-nakama-smoke ${CMAKE_CURRENT_LIST_DIR}/nakama_smoke_main.cpp)
target_link_libraries(kadi-nakama-smoke PRIVATE kadi_online)
