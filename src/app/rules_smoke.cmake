add_executable(kadi-rules-smoke ${CMAKE_CURRENT_LIST_DIR}/rules_smoke_main.cpp)
target_link_libraries(kadi-rules-smoke PRIVATE kadi_dev)
