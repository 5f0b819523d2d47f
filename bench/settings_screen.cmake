# The settings screen: opening it (its whole build of 33 cards) at the design size.
if(TARGET kadi_settings)
	add_executable(settings_screen_bench ${CMAKE_CURRENT_LIST_DIR}/settings_screen_bench.cpp)
	target_link_libraries(settings_screen_bench PRIVATE kadi_settings benchmark::benchmark)
	target_include_directories(settings_screen_bench PRIVATE ${CMAKE_SOURCE_DIR}/src)
endif()
