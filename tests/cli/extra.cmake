# The tool's tests run the built program (and the sample maker) and call the
# library's readers for their unit-level parts; expat checks the SVG.
target_compile_definitions(test_cli PRIVATE
  QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>"
  QELCHRONO_MAKE_SAMPLE="$<TARGET_FILE:make_sample>")
add_dependencies(test_cli qelchrono_cli make_sample)
target_link_libraries(test_cli PRIVATE qelmedia EXPAT::EXPAT)

