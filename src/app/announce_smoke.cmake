add_executable(kadi-announce-smoke ${CMAKE_CURRENT_LIST_DIR}/announce_smoke_main.cpp)
target_link_libraries(kadi-announce-smoke PRIVATE kadi_online)
