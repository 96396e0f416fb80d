# exempi is an independent XMP reader used only by the conformance test.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
target_link_libraries(test_${area} PRIVATE PkgConfig::EXEMPI)
