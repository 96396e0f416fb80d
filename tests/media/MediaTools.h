#ifndef QELCHRONO_TESTS_MEDIA_MEDIATOOLS_H
#define QELCHRONO_TESTS_MEDIA_MEDIATOOLS_H

// Making small media files with ffmpeg and asking the peers (ExifTool,
// exempi, ffmpeg) what they see in them.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRunner.h"

namespace media_test {

using cli_test::ShellQuote;

// Standard output of a shell command, and whether it exited with 0.
struct ShellResult {
  bool ok = false;
  std::string out;
};

inline ShellResult Shell(const std::string& command) {
  ShellResult result;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return result;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) result.out.append(buf, n);
  int status = ::pclose(pipe);
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

inline bool HaveProgram(const std::string& name) {
  return Shell("command -v " + ShellQuote(name) + " >/dev/null").ok;
}

// One kind of test file: its extension and the ffmpeg arguments that make it
// (after the lavfi inputs). ExifTool reads the XMP of every kind but AIFF,
// whose XMP only exempi reads.
struct MediaKind {
  const char* name;
  const char* extension;
  const char* ffmpegArgs;
  bool exifToolReads = true;
};

inline void PrintTo(const MediaKind& kind, std::ostream* os) { *os << kind.name; }

inline const std::vector<MediaKind>& MediaKinds() {
  static const std::vector<MediaKind> kinds = {
      {"mp4_moov_after_mdat", "mp4", "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest"},
      {"mp4_moov_before_mdat", "mp4", "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest -movflags +faststart"},
      {"mov", "mov", "-map 0:v -map 1:a -c:v mpeg4 -c:a pcm_s16le -shortest"},
      {"mov_moov_before_mdat", "mov", "-map 0:v -map 1:a -c:v mpeg4 -c:a pcm_s16le -shortest -movflags +faststart"},
      {"m4a", "m4a", "-map 1:a -c:a aac"},
      {"wav", "wav", "-map 1:a"},
      {"avi", "avi", "-map 0:v -map 1:a -c:v mjpeg -c:a pcm_s16le -shortest"},
      {"mp3", "mp3", "-map 1:a -c:a libmp3lame"},
      {"jpeg", "jpg", "-map 0:v -frames:v 1"},
      {"png", "png", "-map 0:v -frames:v 1"},
      {"mp4_fragmented", "mp4", "-map 0:v -map 1:a -c:v mpeg4 -c:a aac -shortest -g 10 -movflags +frag_keyframe+empty_moov"},
      {"mp3_id3v24", "mp3", "-map 1:a -c:a libmp3lame -id3v2_version 4 -metadata title=Sine"},
      {"rf64", "wav", "-map 1:a -rf64 always"},
      {"aiff", "aiff", "-map 1:a", false},
      {"webp", "webp", "-map 0:v -frames:v 1"},
      {"tiff", "tif", "-map 0:v -frames:v 1"},
      {"gif", "gif", "-map 0:v -frames:v 1"},
      {"avif", "avif", "-map 0:v -frames:v 1"},
  };
  return kinds;
}

// Makes the file; false when ffmpeg failed.
// ExifTool's -validate warnings and errors, digits left out (sizes change
// with the XMP), one a line.
inline std::vector<std::string> ValidationWarnings(const std::filesystem::path& path) {
  ShellResult r = Shell("exiftool -validate -warning -error -a -s -s -s " + ShellQuote(path.string()));
  std::vector<std::string> lines;
  std::string line;
  for (char c : r.out) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c < '0' || c > '9') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  // The first line is the summary ("OK", "N Warnings"): the lines after it
  // are the findings, but for ExifTool's note that it cut a long list short
  // (about its own limit, not the file).
  if (!lines.empty()) lines.erase(lines.begin());
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("[Minor] Extracted only", 0) == 0; }),
              lines.end());
  return lines;
}

inline bool MakeMedia(const MediaKind& kind, const std::filesystem::path& path) {
  const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=2 "
                              "-f lavfi -i sine=frequency=440:duration=2 " +
                              std::string(kind.ffmpegArgs) + " " + ShellQuote(path.string());
  return Shell(command).ok && std::filesystem::exists(path);
}

// ffmpeg's per-frame hashes of every stream, without the header comments
// (which name the file).
inline std::string FrameHashes(const std::filesystem::path& path) {
  ShellResult r = Shell("ffmpeg -nostdin -loglevel error -i " + ShellQuote(path.string()) + " -f framemd5 - | grep -v '^#'");
  return r.ok ? r.out : "ffmpeg failed on " + path.string();
}

// ExifTool's structured view of the file's XMP tracks (null when none). For
// a file whose format ExifTool does not read XMP from, exempi's dump of it
// is given to ExifTool instead.
inline nlohmann::json ExifToolTracks(const std::filesystem::path& path, bool exifToolReads = true) {
  ShellResult r = Shell(exifToolReads ? "exiftool -j -struct -m -XMP:Tracks " + ShellQuote(path.string())
                                      : "exempi -x " + ShellQuote(path.string()) +
                                            " | sed -n '/<x:xmpmeta/,/<\\/x:xmpmeta>/p'"
                                            " | exiftool -j -struct -m -XMP:Tracks -");
  if (!r.ok) return nullptr;
  nlohmann::json parsed = nlohmann::json::parse(r.out, nullptr, false);
  if (!parsed.is_array() || parsed.empty() || !parsed[0].contains("Tracks")) return nullptr;
  return parsed[0]["Tracks"];
}

}  // namespace media_test

#endif
