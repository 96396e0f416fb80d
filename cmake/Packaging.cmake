# `cpack -G DEB` in a build folder (scripts/package does it all) makes one
# Debian package of everything the install rules put under the prefix: the
# shared libraries, the public headers, the CMake and pkg-config files, the
# qelchrono tool and its man page. Further parts join the package by having
# install() rules of their own with a DESTINATION relative to the prefix;
# the Python package (-DQELCHRONO_PYTHON=ON, e.g. `scripts/package
# -DQELCHRONO_PYTHON=ON`) installs into lib/python3/dist-packages and adds
# the interpreter it was built for to the dependencies below.
set(CPACK_PACKAGE_NAME qelchrono)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Reads, edits and writes the temporal XMP metadata of media documents")
set(CPACK_PACKAGE_DESCRIPTION
    "qelchrono is a C++17 shared library, with a command-line tool, for the time-based part of XMP \
metadata: tracks of markers, the ingredients a composed document was built from with their time \
ranges and mappings, the pantry of the ingredients' own XMP, and a collector that maps every nested \
marker onto the top document's time line.")
set(CPACK_PACKAGE_CONTACT "qelchrono maintainers <qelchrono@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
# qelchrono_VERSION_ARCH.deb, as Debian names packages.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time dependencies are read off the binaries by dpkg-shlibdeps; the
# package's own libraries are found in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
if(QELCHRONO_PYTHON)
  # An extension module works with the Python minor version it was built for.
  find_package(Python COMPONENTS Interpreter REQUIRED)
  math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
      "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}), python3 (<< ${Python_VERSION_MAJOR}.${next_minor})")
endif()
# Building against the headers needs Boost's headers and libboost_thread.so
# (named by qelchrono.pc and the CMake package), which only the -dev
# packages bring.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libboost-dev (>= 1.74), libboost-thread-dev (>= 1.74), pkg-config")
include(CPack)
