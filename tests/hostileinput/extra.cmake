# The hostile-input regressions run the built program (under the sanitizers
# in the sanitizer build, which abort it on undefined behaviour) and call the
# library's and the media layer's readers.
target_compile_definitions(test_${area} PRIVATE QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>")
add_dependencies(test_${area} qelchrono_cli)
target_link_libraries(test_${area} PRIVATE qelmedia)
