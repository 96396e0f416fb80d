# The index's tests run the built program against generated archives (media
# made by ffmpeg, packets put in by the media layer) and read the databases
# with Debian's sqlite3 and psql; the PostgreSQL server is started by
# tests/support/pg_server.py.
target_compile_definitions(test_index PRIVATE
  QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>"
  QELCHRONO_PG_SERVER="${PROJECT_SOURCE_DIR}/tests/support/pg_server.py")
add_dependencies(test_index qelchrono_cli)
target_include_directories(test_index PRIVATE ${PROJECT_SOURCE_DIR}/tests/cli)
target_link_libraries(test_index PRIVATE qelmedia)
# The lock test holds a write lock on an index itself.
find_package(SQLite3 REQUIRED)
target_link_libraries(test_index PRIVATE SQLite::SQLite3)
