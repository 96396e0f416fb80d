# The fuzz harnesses themselves are compiled into this test, each with its
# entry point renamed, so that every saved reproducer replays through exactly
# the code (and the checks) that found it.
# The test's table of targets is written from the same list, so a new target
# is replayed without being named twice.
file(GLOB FUZZ_HARNESSES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
set(fuzz_harness_table "")
foreach(harness IN LISTS FUZZ_HARNESSES)
  get_filename_component(harness_name ${harness} NAME_WE)
  target_sources(test_${area} PRIVATE ${harness})
  set_source_files_properties(${harness} PROPERTIES
    COMPILE_DEFINITIONS "LLVMFuzzerTestOneInput=${harness_name}_TestOneInput")
  string(APPEND fuzz_harness_table "QELCHRONO_FUZZ_HARNESS(${harness_name})\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/fuzzregressions/FuzzHarnesses.inc CONTENT "${fuzz_harness_table}")
target_include_directories(test_${area} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/fuzzregressions)
target_include_directories(test_${area} PRIVATE ${UTFCPP_INCLUDE_DIR})
# The fuzz_tool_* harnesses drive the readers of what the tool is given
# (time texts, marker lists, packet scans), all in the library.
target_link_libraries(test_${area} PRIVATE qelmedia)
# The XML-layer harness compiles the toolkit's in-place reader itself.
find_package(pugixml REQUIRED)
target_sources(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/platform/xmp/src/parse/InSituXML.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/xmp/src/core/LargePages.cpp
                                     ${PROJECT_SOURCE_DIR}/platform/xmp/src/parse/DocumentPages.cpp)
target_include_directories(test_${area} PRIVATE ${PROJECT_SOURCE_DIR}/platform/xmp/src)
target_link_libraries(test_${area} PRIVATE pugixml::pugixml EXPAT::EXPAT)
