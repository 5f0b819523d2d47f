add_executable(kadi-friends-smoke ${CMAKE_CURRENT_LIST_DIR}/friends_smoke_main.cpp)
target_link_libraries(kadi-friends-smoke PRIVATE kadi_online)
