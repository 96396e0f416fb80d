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

# The pkg-config file names the install tree by its own place in it
# (${pcfiledir}/../..), so the tree works wherever it is installed or moved.
set(QELCHRONO_PC_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(QELCHRONO_PC_PREFIX "\${pcfiledir}")
string(REPLACE "/" ";" pc_dir_parts "${QELCHRONO_PC_DIR}")
foreach(part IN LISTS pc_dir_parts)
  if(part)
    string(APPEND QELCHRONO_PC_PREFIX "/..")
  endif()
endforeach()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QELCHRONO_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QELCHRONO_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(QELCHRONO_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/qelchrono.pc.in
  ${PROJECT_BINARY_DIR}/qelchrono.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/qelchrono.pc
  DESTINATION ${QELCHRONO_PC_DIR})
