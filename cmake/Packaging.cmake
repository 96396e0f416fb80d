# `cpack -G DEB` in a build folder (scripts/package does it all) makes the
# Debian packages of what the install rules put under the prefix: `qelchrono`
# (the shared libraries, the public headers, the CMake and pkg-config files,
# the qelchrono tool and its man page) and, with -DQELCHRONO_PYTHON=ON,
# `python3-qelchrono` (the Python package under lib/python3/dist-packages).
# An install() rule joins `qelchrono` by having no COMPONENT, the Python
# package by COMPONENT python.
set(CPACK_PACKAGE_NAME qelchrono)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reads, edits and writes the temporal XMP metadata of media documents")
set(CPACK_PACKAGE_DESCRIPTION
    "qelchrono is a C++17 shared library, with a command-line tool, for the time-based part of XMP \
metadata: tracks of markers, the ingredients a composed document was built from with their time \
ranges and mappings, the pantry of the ingredients' own XMP, and a collector that maps every nested \
marker onto the top document's time line.")
set(CPACK_PACKAGE_CONTACT "qelchrono developers <developers@qelchrono.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# One package per component: everything without a component of its own
# ("Unspecified": the libraries, headers, CMake and pkg-config files, the
# tool and its man page) is `qelchrono`; the Python package is
# `python3-qelchrono`, which depends on it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME qelchrono)
set(CPACK_DEBIAN_UNSPECIFIED_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies are read off the binaries by dpkg-shlibdeps; the
# package's own libraries are found in the staging tree.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# Building against the headers needs Boost's headers and libboost_thread.so
# (named by qelchrono.pc and the CMake package), which only the -dev
# packages bring.
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_RECOMMENDS "libboost-dev (>= 1.74), libboost-thread-dev (>= 1.74), pkg-config")
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qelchrono)
if(QELCHRONO_PYTHON)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-qelchrono)
  set(CPACK_DEBIAN_PYTHON_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION "Python 3 bindings of qelchrono\n \
The qelchrono package for Python 3: open media files and XMP sidecars, read \
and edit their tracks, markers and ingredients, and collect the markers of a \
composition onto its time line.")
  # An extension module works with the Python minor version it was built for;
  # its own libraries come from the qelchrono package of the same version.
  find_package(Python COMPONENTS Interpreter REQUIRED)
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "qelchrono (= ${PROJECT_VERSION}), python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${next_minor})")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/python3-qelchrono COMPONENT python)
endif()
include(CPack)
