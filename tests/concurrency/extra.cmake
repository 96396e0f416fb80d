# The concurrency test also drives the tool's readers, from its library.
target_link_libraries(test_${area} PRIVATE qelchrono_tool)
