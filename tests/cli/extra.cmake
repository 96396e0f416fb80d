# The tool's tests run the built program (and the sample maker) and link the
# tool's own library for its unit-level parts; expat checks the SVG.
target_compile_definitions(test_cli PRIVATE
  QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>"
  QELCHRONO_MAKE_SAMPLE="$<TARGET_FILE:make_sample>")
add_dependencies(test_cli qelchrono_cli make_sample)
target_link_libraries(test_cli PRIVATE qelchrono_tool EXPAT::EXPAT)

