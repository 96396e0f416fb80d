#ifndef QELMEDIA_SRC_ID3TAG_H
#define QELMEDIA_SRC_ID3TAG_H

// The ID3v2 tag at the start of an MP3 file as Mp3.cpp parses it, for the
// readers and writers of other frames than the XMP's (Id3Chapters.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

struct Id3Frame {
  std::string raw;   // header and data as stored (tag-level unsynchronisation undone)
  bool xmp = false;  // PRIV owner "XMP"
  std::string packet;
};

struct Id3Tag {
  bool present = false;
  int major = 3;
  std::uint64_t storedSize = 0;  // header, frames, padding and footer
  std::vector<Id3Frame> frames;
};

// The tag of the file; frames are parsed for ID3v2.3 and 2.4 only.
Id3Tag ParseId3Tag(const ByteSource& source);

// The data of a frame (`raw`: header and data) with the frame's own
// unsynchronisation and data length indicator undone; none when it is
// compressed or encrypted.
std::optional<std::string> Id3FrameData(std::string_view raw, int major, const ByteSource& source);

// A frame with this ID and data in the tag version `major` (3 or 4), no
// frame flags.
std::string Id3FrameBytes(int major, std::string_view id, std::string_view data, const ByteSource& source);

}  // namespace qelmedia::detail

#endif
