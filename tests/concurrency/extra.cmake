# The concurrency test also drives the readers of time texts, marker lists
# and packet scans (the library's, and the media layer's).
target_link_libraries(test_${area} PRIVATE qelmedia)
