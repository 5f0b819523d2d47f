# The icon rasteriser's whole run as the built tool, from the start of the process to its end.
if(TARGET kadi-previews)
	add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
	target_link_libraries(preview_bench PRIVATE kadi_table benchmark::benchmark)
	target_compile_definitions(preview_bench PRIVATE KADI_MAKE_ICONS="$<TARGET_FILE_DIR:kadi-previews>/kadi-make-icons"
	                                                 KADI_SHIPPED_DATA="${CMAKE_SOURCE_DIR}/data")
	add_dependencies(preview_bench kadi-previews)
endif()
