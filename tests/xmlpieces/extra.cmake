# The in-place XML reader is internal to the toolkit (hidden in its
# library): the test builds it in, to read packets in pieces of any size.
find_package(pugixml REQUIRED)
target_sources(test_${area} PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/parse/InSituXML.cpp
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/core/LargePages.cpp
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/parse/DocumentPages.cpp)
target_include_directories(test_${area} PRIVATE ${UTFCPP_INCLUDE_DIR})
target_link_libraries(test_${area} PRIVATE pugixml::pugixml)
