# The qelchrono(1) man page, written by help2man from the tool's own --help
# and --version, with a COMMANDS section made of each subcommand's --help
# (ManPageCommands.sh), so it never drifts from the program. Installed
# gzipped to share/man/man1 as Debian expects. Skipped (with a note) without
# help2man.
find_program(HELP2MAN_EXECUTABLE help2man)
find_program(GZIP_EXECUTABLE gzip)
if(HELP2MAN_EXECUTABLE AND GZIP_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING)
  set(QELCHRONO_MAN_PAGE ${PROJECT_BINARY_DIR}/man/qelchrono.1)
  set(commands_include ${PROJECT_BINARY_DIR}/man/commands.h2m)
  add_custom_command(
    OUTPUT ${QELCHRONO_MAN_PAGE}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/ManPageCommands.sh $<TARGET_FILE:qelchrono_cli> ${commands_include}
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --section=1 --include=${commands_include}
            "--name=markers, ingredients and time lines of media documents' XMP metadata"
            --output=${QELCHRONO_MAN_PAGE} $<TARGET_FILE:qelchrono_cli>
    # -n: no name or time stamp in the archive, so the page builds reproducibly.
    COMMAND ${GZIP_EXECUTABLE} -9nf ${QELCHRONO_MAN_PAGE}
    DEPENDS qelchrono_cli ${PROJECT_SOURCE_DIR}/cmake/ManPageCommands.sh
    COMMENT "Writing the qelchrono(1) man page"
    VERBATIM)
  add_custom_target(qelchrono_man ALL DEPENDS ${QELCHRONO_MAN_PAGE}.gz)
  install(FILES ${QELCHRONO_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man or gzip not found: the qelchrono(1) man page is not built (scripts/install-deps installs them)")
endif()
