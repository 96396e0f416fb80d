# One ctest entry per pytest file, run by the interpreter the module was built
# for, against the build tree's package and tool.
set(python_test_environment
  "PYTHONPATH=${CMAKE_CURRENT_BINARY_DIR}"
  "PYTHONDONTWRITEBYTECODE=1"
  "QELCHRONO_TOOL=$<TARGET_FILE:qelchrono_cli>"
  "QELCHRONO_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
if(QELCHRONO_SANITIZE)
  # The interpreter is not instrumented: the sanitizer runtime has to be
  # loaded first, with the C++ runtime beside it so that its exception
  # interceptors find what they wrap (the interpreter itself links no C++);
  # the interpreter's own allocations at exit are not leaks of ours.
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6
                  OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND python_test_environment "LD_PRELOAD=${asan_runtime} ${cxx_runtime}"
       "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:strict_string_checks=1")
endif()

execute_process(COMMAND ${Python_EXECUTABLE} -c "import pytest" RESULT_VARIABLE pytest_missing
                OUTPUT_QUIET ERROR_QUIET)
if(pytest_missing)
  message(STATUS "Python tests not run: ${Python_EXECUTABLE} has no pytest (Debian: python3-pytest)")
  return()
endif()

file(GLOB python_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.py)
foreach(test_file IN LISTS python_tests)
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME python.${test_name}
    COMMAND ${Python_EXECUTABLE} -m pytest -q -rs -p no:cacheprovider ${test_file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(python.${test_name} PROPERTIES ENVIRONMENT "${python_test_environment}" TIMEOUT 300)
endforeach()

add_test(NAME python.install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-check
          -DPYTHON=${Python_EXECUTABLE} -DSAMPLE=${PROJECT_SOURCE_DIR}/samples/sequence.xmp
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_check.cmake)
set_tests_properties(python.install PROPERTIES ENVIRONMENT "${python_test_environment}" TIMEOUT 300)
