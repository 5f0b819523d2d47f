add_executable(kadi-clubs-smoke ${CMAKE_CURRENT_LIST_DIR}/clubs_smoke_main.cpp)
target_link_libraries(kadi-clubs-smoke PRIVATE kadi_online)
