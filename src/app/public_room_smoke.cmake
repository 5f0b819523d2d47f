add_executable(kadi-public-room-smoke ${CMAKE_CURRENT_LIST_DIR}/public_room_smoke_main.cpp)
# The check signs in through the account.
target_link_libraries(kadi-public-room-smoke PRIVATE kadi_net kadi_online)
