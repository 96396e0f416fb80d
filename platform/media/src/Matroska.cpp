// Matroska and WebM files (read only): an EBML header, then a Segment whose
// top-level children are walked by their sizes (clusters are skipped, never
// read). The XMP is an attachment of type application/rdf+xml (or named
// *.xmp) of the first Attachments, else the string of a segment-wide tag
// named "XMP" of the first Tags; both are found as FindSegmentElements
// finds them (the walk, else the SeekHead).

#include <algorithm>
#include <optional>

#include "Ebml.h"
#include "Formats.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint32_t kSegment = 0x18538067, kAttachments = 0x1941A469, kAttachedFile = 0x61A7,
                        kFileName = 0x466E, kFileMimeType = 0x4660, kFileData = 0x465C, kTags = 0x1254C367,
                        kTag = 0x7373, kTargets = 0x63C0, kSimpleTag = 0x67C8, kTagName = 0x45A3, kTagString = 0x4487,
                        kTagBinary = 0x4485;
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
  for (const auto& file : ListEbmlChildren(source, attachments.dataOffset, attachments.End())) {
    if (file.id != kAttachedFile) continue;
    std::string mime, name;
    std::optional<EbmlElement> data;
    for (const auto& field : ListEbmlChildren(source, file.dataOffset, file.End())) {
      if (field.id == kFileMimeType) mime = Trimmed(EbmlBytes(source, field, kMaxName));
      if (field.id == kFileName) name = Trimmed(EbmlBytes(source, field, kMaxName));
      if (field.id == kFileData) data = field;
    }
    if (data && (mime == "application/rdf+xml" || EndsWithXmp(name))) return EbmlBytes(source, *data, kMaxPacketBytes);
  }
  return std::nullopt;
}

// A tag whose Targets name a track, edition, chapter or attachment is not
// about the whole file.
bool IsSegmentWide(const ByteSource& source, const EbmlElement& tag) {
  for (const auto& child : ListEbmlChildren(source, tag.dataOffset, tag.End())) {
    if (child.id != kTargets) continue;
    for (const auto& target : ListEbmlChildren(source, child.dataOffset, child.End()))
      if (target.id == 0x63C5 || target.id == 0x63C9 || target.id == 0x63C4 || target.id == 0x63C6) return false;
  }
  return true;
}

std::optional<std::string> FromTags(const ByteSource& source, const EbmlElement& tags) {
  for (const auto& tag : ListEbmlChildren(source, tags.dataOffset, tags.End())) {
    if (tag.id != kTag || !IsSegmentWide(source, tag)) continue;
    for (const auto& simple : ListEbmlChildren(source, tag.dataOffset, tag.End())) {
      if (simple.id != kSimpleTag) continue;
      std::string name;
      std::optional<EbmlElement> value;
      for (const auto& field : ListEbmlChildren(source, simple.dataOffset, simple.End())) {
        if (field.id == kTagName) name = Trimmed(EbmlBytes(source, field, kMaxName));
        if (field.id == kTagString || field.id == kTagBinary) value = field;
      }
      if (value && name == "XMP") return Trimmed(EbmlBytes(source, *value, kMaxPacketBytes));
    }
  }
  return std::nullopt;
}

}  // namespace

XmpPacketRead ReadMatroska(const ByteSource& source) {
  const std::vector<EbmlElement> top = ListEbmlChildren(source, 0, source.Size(), 1000);
  if (top.empty() || top.front().id != kEbmlHeaderId) source.Fail("no EBML header");
  auto segment = std::find_if(top.begin(), top.end(), [](const EbmlElement& e) { return e.id == kSegment; });
  XmpPacketRead result;
  if (segment == top.end()) return result;

  const auto found = FindSegmentElements(source, *segment, {kAttachments, kTags});
  if (found[0])
    if (auto packet = FromAttachments(source, *found[0])) {
      result.packet = std::move(*packet);
      result.found = true;
      return result;
    }
  std::optional<std::string> fromTag;
  if (found[1]) fromTag = FromTags(source, *found[1]);
  if (fromTag) {
    result.packet = std::move(*fromTag);
    result.found = true;
  }
  return result;
}

}  // namespace qelmedia::detail
