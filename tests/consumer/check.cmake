# Installs the build tree into a scratch prefix and moves the tree elsewhere,
# so nothing may point back at where it was installed; then, from the moved
# tree, configures, builds and runs a separate project that uses
# find_package(qelchrono), builds and runs the same program with the flags of
# `pkg-config --cflags --libs qelchrono`, and runs the installed tool.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed")
endif()
file(COPY ${WORK_DIR}/installed/ DESTINATION ${WORK_DIR}/moved)
file(REMOVE_RECURSE ${WORK_DIR}/installed)
set(prefix ${WORK_DIR}/moved)

# The umbrella header names every public header of the library.
file(READ ${prefix}/include/qelchrono/qelchrono.h umbrella)
file(GLOB headers RELATIVE ${prefix}/include ${prefix}/include/qelchrono/*.h)
foreach(header IN LISTS headers)
  if(NOT header STREQUAL "qelchrono/qelchrono.h" AND NOT umbrella MATCHES "#include <${header}>")
    message(FATAL_ERROR "qelchrono.h does not include ${header}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${prefix} "-DCMAKE_CXX_FLAGS=${CONSUMER_CXX_FLAGS}" RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the consumer project failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the consumer project failed")
endif()
execute_process(COMMAND ${WORK_DIR}/build/consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer program failed")
endif()

# pkg-config: only the moved tree's .pc file is on the search path.
set(pkg_config ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig PKG_CONFIG_LIBDIR=/nonexistent
  pkg-config)
execute_process(COMMAND ${pkg_config} --cflags --libs qelchrono OUTPUT_VARIABLE flags RESULT_VARIABLE rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc)
  message(FATAL_ERROR "pkg-config does not find qelchrono in the moved tree")
endif()
execute_process(COMMAND ${pkg_config} --variable=libdir qelchrono OUTPUT_VARIABLE libdir
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT flags MATCHES "-I${prefix}/" OR NOT IS_DIRECTORY ${libdir})
  message(FATAL_ERROR "pkg-config names folders outside the moved tree: ${flags}")
endif()
separate_arguments(flag_list UNIX_COMMAND "${CONSUMER_CXX_FLAGS} ${flags}")
# Built as C++20: the flags must not hold a program to the library's own
# language level.
execute_process(COMMAND ${CXX} -std=c++20 ${CONSUMER_SOURCE}/main.cpp -o ${WORK_DIR}/pkgconfig-consumer ${flag_list}
  -Wl,-rpath,${libdir} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building with the flags of pkg-config failed: ${flags}")
endif()
execute_process(COMMAND ${WORK_DIR}/pkgconfig-consumer RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the consumer program built with pkg-config failed")
endif()

# The installed tool finds its libraries in the moved tree.
execute_process(COMMAND ${prefix}/bin/qelchrono --version OUTPUT_VARIABLE version RESULT_VARIABLE rc)
if(rc OR NOT version STREQUAL "qelchrono ${VERSION}\n")
  message(FATAL_ERROR "the moved tool's --version printed '${version}' (status ${rc})")
endif()
