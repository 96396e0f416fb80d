// Matroska and WebM files (read only): an EBML header, then a Segment whose
// top-level children are walked by their sizes (clusters are skipped, never
// read). The XMP is an attachment of type application/rdf+xml (or named
// *.xmp), else the string of a segment-wide tag named "XMP". Where a
// cluster of unknown size ends the walk, the SeekHead's entries lead to
// Attachments and Tags further on.

#include <algorithm>
#include <optional>

#include "Ebml.h"
#include "Formats.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint32_t kEbmlHeader = 0x1A45DFA3, kSegment = 0x18538067, kSeekHead = 0x114D9B74, kSeek = 0x4DBB,
                        kSeekId = 0x53AB, kSeekPosition = 0x53AC, kAttachments = 0x1941A469, kAttachedFile = 0x61A7,
                        kFileName = 0x466E, kFileMimeType = 0x4660, kFileData = 0x465C, kTags = 0x1254C367,
                        kTag = 0x7373, kTargets = 0x63C0, kSimpleTag = 0x67C8, kTagName = 0x45A3, kTagString = 0x4487,
                        kTagBinary = 0x4485;
constexpr std::uint64_t kMaxText = std::uint64_t{1} << 30;
constexpr std::uint64_t kMaxName = 4096;

bool EndsWithXmp(std::string name) {
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name.size() >= 4 && name.compare(name.size() - 4, 4, ".xmp") == 0;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::optional<std::string> FromAttachments(const ByteSource& source, const EbmlElement& attachments) {
  for (const auto& file : ListEbmlElements(source, attachments.dataOffset, attachments.End())) {
    if (file.id != kAttachedFile) continue;
    std::string mime, name;
    std::optional<EbmlElement> data;
    for (const auto& field : ListEbmlElements(source, file.dataOffset, file.End())) {
      if (field.id == kFileMimeType) mime = Trimmed(ReadEbmlBytes(source, field, kMaxName));
      if (field.id == kFileName) name = Trimmed(ReadEbmlBytes(source, field, kMaxName));
      if (field.id == kFileData) data = field;
    }
    if (data && (mime == "application/rdf+xml" || EndsWithXmp(name))) return ReadEbmlBytes(source, *data, kMaxText);
  }
  return std::nullopt;
}

// A tag whose Targets name a track, edition, chapter or attachment is not
// about the whole file.
bool IsSegmentWide(const ByteSource& source, const EbmlElement& tag) {
  for (const auto& child : ListEbmlElements(source, tag.dataOffset, tag.End())) {
    if (child.id != kTargets) continue;
    for (const auto& target : ListEbmlElements(source, child.dataOffset, child.End()))
      if (target.id == 0x63C5 || target.id == 0x63C9 || target.id == 0x63C4 || target.id == 0x63C6) return false;
  }
  return true;
}

std::optional<std::string> FromTags(const ByteSource& source, const EbmlElement& tags) {
  for (const auto& tag : ListEbmlElements(source, tags.dataOffset, tags.End())) {
    if (tag.id != kTag || !IsSegmentWide(source, tag)) continue;
    for (const auto& simple : ListEbmlElements(source, tag.dataOffset, tag.End())) {
      if (simple.id != kSimpleTag) continue;
      std::string name;
      std::optional<EbmlElement> value;
      for (const auto& field : ListEbmlElements(source, simple.dataOffset, simple.End())) {
        if (field.id == kTagName) name = Trimmed(ReadEbmlBytes(source, field, kMaxName));
        if (field.id == kTagString || field.id == kTagBinary) value = field;
      }
      if (value && name == "XMP") return Trimmed(ReadEbmlBytes(source, *value, kMaxText));
    }
  }
  return std::nullopt;
}

}  // namespace

XmpPacketRead ReadMatroska(const ByteSource& source) {
  const std::vector<EbmlElement> top = ListEbmlElements(source, 0, source.Size(), 1000);
  if (top.empty() || top.front().id != kEbmlHeader) source.Fail("no EBML header");
  auto segment = std::find_if(top.begin(), top.end(), [](const EbmlElement& e) { return e.id == kSegment; });
  XmpPacketRead result;
  if (segment == top.end()) return result;

  std::vector<EbmlElement> children = ListEbmlElements(source, segment->dataOffset, segment->End());
  // A child of unknown size (a live-written cluster) ends the walk: the
  // SeekHead says where Attachments and Tags are.
  if (!children.empty() && children.back().unknownSize) {
    std::vector<EbmlElement> found;
    for (const auto& head : children) {
      if (head.id != kSeekHead || head.unknownSize) continue;
      for (const auto& seek : ListEbmlElements(source, head.dataOffset, head.End())) {
        if (seek.id != kSeek) continue;
        std::uint64_t id = 0, position = 0;
        bool havePosition = false;
        for (const auto& field : ListEbmlElements(source, seek.dataOffset, seek.End())) {
          if (field.id == kSeekId) id = ReadEbmlUnsigned(source, field);
          if (field.id == kSeekPosition) {
            position = ReadEbmlUnsigned(source, field);
            havePosition = true;
          }
        }
        if (!havePosition || (id != kAttachments && id != kTags)) continue;
        if (position >= segment->size) source.Fail("SeekHead points past the end of the segment");
        const EbmlElement target = ReadEbmlElement(source, segment->dataOffset + position, segment->End());
        if (target.id == id && !target.unknownSize) found.push_back(target);
      }
    }
    children.insert(children.end(), found.begin(), found.end());
  }
  std::optional<std::string> fromTag;
  for (const auto& child : children) {
    if (child.unknownSize) continue;
    if (child.id == kAttachments)
      if (auto packet = FromAttachments(source, child)) {
        result.packet = std::move(*packet);
        result.found = true;
        return result;
      }
    if (child.id == kTags && !fromTag) fromTag = FromTags(source, child);
  }
  if (fromTag) {
    result.packet = std::move(*fromTag);
    result.found = true;
  }
  return result;
}

}  // namespace qelmedia::detail
