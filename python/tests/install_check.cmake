# Installs the build tree into WORK_DIR and imports the package from there
# with the path the install printed, away from the build tree.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "install failed:\n${output}")
endif()
string(REGEX MATCH "Python package qelchrono: ([^ \n]+)" printed "${output}")
set(package_dir ${CMAKE_MATCH_1})
if(NOT package_dir OR NOT EXISTS ${package_dir}/qelchrono/__init__.py)
  message(FATAL_ERROR "the install did not print where the package went:\n${output}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${package_dir}
          ${PYTHON} -c "import qelchrono, sys; d = qelchrono.open(sys.argv[1]); assert qelchrono.__file__.startswith(sys.argv[2]), qelchrono.__file__; assert d.title == 'Coastline'; print(len(d.collect()))"
          ${SAMPLE} ${package_dir}
  WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "the installed package does not import:\n${output}")
endif()
