# The ExifTool comparison reads exiftool's JSON output.
target_link_libraries(test_${area} PRIVATE nlohmann_json::nlohmann_json)
