include(CMakePackageConfigHelpers)

install(EXPORT qelchronoTargets
  NAMESPACE qelchrono::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelchrono)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/qelchronoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/qelchronoConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelchrono)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/qelchronoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/qelchronoConfig.cmake
              ${PROJECT_BINARY_DIR}/qelchronoConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/qelchrono)

configure_file(${PROJECT_SOURCE_DIR}/cmake/qelchrono.pc.in
  ${PROJECT_BINARY_DIR}/qelchrono.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qelchrono.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
