# The node model is internal to the toolkit (hidden in its library): the test
# builds it in, with the little it needs.
target_sources(test_${area} PRIVATE
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/core/XMPNode.cpp
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/core/LargePages.cpp
  ${PROJECT_SOURCE_DIR}/platform/xmp/src/core/Namespaces.cpp)
