# The interchange tests read the reference files OpenTimelineIO and its
# adapters wrote (structure references, import inputs) from a folder outside
# the repository, run the built tool for its hooks, and parse FCPXML with
# pugixml.
set(QELCHRONO_INTERCHANGE_DIR "${PROJECT_SOURCE_DIR}/../shared/interchange" CACHE PATH
    "Folder of reference OpenTimelineIO / CMX 3600 / FCPXML files used by the interchange tests")
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
target_compile_definitions(test_interchange PRIVATE
  QELCHRONO_INTERCHANGE_DIR="${QELCHRONO_INTERCHANGE_DIR}"
  QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>")
add_dependencies(test_interchange qelchrono_cli)
target_link_libraries(test_interchange PRIVATE pugixml::pugixml nlohmann_json::nlohmann_json)
