# The media tests run the built program on files ffmpeg makes at test time,
# check them with ExifTool, exempi and ffmpeg, and call the media-file layer.
target_compile_definitions(test_media PRIVATE QELCHRONO_CLI="$<TARGET_FILE:qelchrono_cli>")
add_dependencies(test_media qelchrono_cli)
target_include_directories(test_media PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cli)
target_link_libraries(test_media PRIVATE qelmedia nlohmann_json::nlohmann_json)
