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

# The real OpenTimelineIO and its adapters, for the tests of the editorial
# exports, imports and the package's adapter (test_otio_*): built once from
# ../shared/otio (build.sh caches per prefix), its environment given to
# those tests; without it they skip, naming it.
set(QELCHRONO_OTIO_DIR "${PROJECT_SOURCE_DIR}/../shared/otio" CACHE PATH
    "Folder of the OpenTimelineIO sources and build.sh the OpenTimelineIO tests use")
set(otio_test_environment)
if(EXISTS ${QELCHRONO_OTIO_DIR}/build.sh)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env JOBS=4 ${QELCHRONO_OTIO_DIR}/build.sh
                  OUTPUT_VARIABLE otio_env_file RESULT_VARIABLE otio_failed ERROR_VARIABLE otio_errors
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(otio_failed OR NOT EXISTS "${otio_env_file}")
    message(STATUS "OpenTimelineIO tests skip: ${QELCHRONO_OTIO_DIR}/build.sh failed")
  else()
    file(STRINGS "${otio_env_file}" otio_exports REGEX "^export ")
    foreach(line IN LISTS otio_exports)
      string(REGEX REPLACE "^export ([A-Za-z_]+)=(.*)$" "\\1" name "${line}")
      string(REGEX REPLACE "^export ([A-Za-z_]+)=(.*)$" "\\2" value "${line}")
      string(REGEX REPLACE "\\$\\{[A-Za-z_]+:\\+:\\$[A-Za-z_]+\\}" "" value "${value}")
      if(name STREQUAL "PYTHONPATH")
        set(value "${CMAKE_CURRENT_BINARY_DIR}:${value}")
      endif()
      list(APPEND otio_test_environment "${name}=${value}")
    endforeach()
    set(interchange_dir "${PROJECT_SOURCE_DIR}/../shared/interchange")
    if(QELCHRONO_INTERCHANGE_DIR)
      set(interchange_dir "${QELCHRONO_INTERCHANGE_DIR}")
    endif()
    list(APPEND otio_test_environment "QELCHRONO_INTERCHANGE_DIR=${interchange_dir}")
    message(STATUS "OpenTimelineIO for the tests: ${otio_env_file}")
  endif()
else()
  message(STATUS "OpenTimelineIO tests skip: no ${QELCHRONO_OTIO_DIR}/build.sh")
endif()

file(GLOB python_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/test_*.py)
foreach(test_file IN LISTS python_tests)
  get_filename_component(test_name ${test_file} NAME_WE)
  add_test(NAME python.${test_name}
    COMMAND ${Python_EXECUTABLE} -m pytest -q -rs -p no:cacheprovider ${test_file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set(environment ${python_test_environment})
  if(test_name MATCHES "^test_otio_" AND otio_test_environment)
    list(FILTER environment EXCLUDE REGEX "^PYTHONPATH=")
    list(APPEND environment ${otio_test_environment})
  endif()
  # pytest exits with 5 when a file collects nothing: a module that skips as
  # a whole (its consumer missing) is a skipped test, with its -rs reason.
  set_tests_properties(python.${test_name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 300 SKIP_RETURN_CODE 5)
endforeach()

add_test(NAME python.install
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install-check
          -DPYTHON=${Python_EXECUTABLE} -DSAMPLE=${PROJECT_SOURCE_DIR}/samples/sequence.xmp
          -P ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_check.cmake)
set_tests_properties(python.install PROPERTIES ENVIRONMENT "${python_test_environment}" TIMEOUT 300)
