# exempi, an independent XMP reader, checks that a saved composition is
# valid XMP and carries every ingredient and pantry item.
find_package(PkgConfig REQUIRED)
pkg_check_modules(EXEMPI REQUIRED IMPORTED_TARGET exempi-2.0)
target_link_libraries(test_${area} PRIVATE PkgConfig::EXEMPI)
