// JPEG files: segments "FF marker length content" up to the start of scan.
// The XMP is the APP1 segment "http://ns.adobe.com/xap/1.0/\0" + packet.
// A packet too large for one segment is split: the standard part keeps what
// fits and names, in xmpNote:HasExtendedXMP, the MD5 (32 hex digits) of the
// extended part, which follows in APP1 segments
// "http://ns.adobe.com/xmp/extension/\0" + MD5 + full length + offset + data.
// Readers merge the two parts back into one tree.

#include <algorithm>
#include <optional>

#include <boost/uuid/detail/md5.hpp>
#include <xmptoolkit/XMP.h>

#include "Formats.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr std::string_view kStandardNs("http://ns.adobe.com/xap/1.0/\0", 29);
constexpr std::string_view kExtensionNs("http://ns.adobe.com/xmp/extension/\0", 35);
constexpr const char* kNoteNs = "http://ns.adobe.com/xmp/note/";
// What a standard XMP segment can hold: 65535 minus the length field and the
// namespace, with two bytes to spare as writers keep them.
constexpr std::size_t kMaxStandardPacket = 65502;
// Extended data per segment: 65535 minus length, namespace, MD5, full length
// and offset.
constexpr std::size_t kMaxExtensionChunk = 65535 - 2 - 35 - 32 - 4 - 4;
constexpr std::size_t kMaxSegments = 1'000'000;

struct Segment {
  std::uint64_t offset = 0;  // of the FF
  std::uint64_t stored = 0;  // marker and content
  std::uint8_t marker = 0;
  enum Kind { kOther, kStandardXmp, kExtendedXmp, kExif } kind = kOther;
  // Extended XMP
  std::string guid;
  std::uint32_t fullLength = 0, chunkOffset = 0;
  std::uint64_t dataOffset = 0, dataLength = 0;
};

struct Layout {
  std::vector<Segment> segments;  // before the start of scan
};

Layout Survey(const ByteSource& source) {
  Layout layout;
  std::uint64_t pos = 2;
  while (true) {
    std::string head = source.Read(pos, 2, "JPEG marker");
    if (std::uint8_t(head[0]) != 0xFF) source.Fail("bad JPEG marker at byte " + std::to_string(pos));
    const std::uint8_t marker = std::uint8_t(head[1]);
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) break;  // end of image, start of scan: no metadata beyond
    if (layout.segments.size() >= kMaxSegments) source.Fail("more than a million JPEG segments");
    std::uint16_t length = Be16(source.Read(pos + 2, 2, "JPEG segment length"));
    if (length < 2) source.Fail("JPEG segment at byte " + std::to_string(pos) + " has an impossible length");
    Segment segment;
    segment.offset = pos;
    segment.marker = marker;
    segment.stored = 2 + std::uint64_t(length);
    if (!source.Contains(pos, segment.stored))
      source.Fail("truncated: JPEG segment at byte " + std::to_string(pos) + " runs past the end of the file");
    if (marker == 0xE1) {
      const std::uint64_t content = pos + 4, contentLength = length - 2u;
      std::string signature = source.Read(content, std::min<std::uint64_t>(contentLength, 35), "APP1");
      if (signature.compare(0, kStandardNs.size(), kStandardNs) == 0) {
        segment.kind = Segment::kStandardXmp;
        segment.dataOffset = content + kStandardNs.size();
        segment.dataLength = contentLength - kStandardNs.size();
      } else if (signature == kExtensionNs) {
        segment.kind = Segment::kExtendedXmp;
        if (contentLength >= 35 + 40) {
          std::string fields = source.Read(content + 35, 40, "Extended XMP header");
          segment.guid = fields.substr(0, 32);
          segment.fullLength = Be32(fields, 32);
          segment.chunkOffset = Be32(fields, 36);
          segment.dataOffset = content + 75;
          segment.dataLength = contentLength - 75;
        }
      } else if (signature.compare(0, 6, std::string("Exif\0\0", 6)) == 0) {
        segment.kind = Segment::kExif;
      }
    }
    layout.segments.push_back(std::move(segment));
    pos += layout.segments.back().stored;
  }
  return layout;
}

std::string Md5Hex(std::string_view text) {
  boost::uuids::detail::md5 hash;
  hash.process_bytes(text.data(), text.size());
  boost::uuids::detail::md5::digest_type digest;
  hash.get_digest(digest);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&digest[0]);
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (std::size_t i = 0; i < sizeof digest; ++i) {
    hex += kHex[bytes[i] >> 4];
    hex += kHex[bytes[i] & 15];
  }
  return hex;
}

void ParseInto(SXMPMeta& meta, std::string_view text, const ByteSource& source, const char* part) {
  try {
    meta.ParseFromBuffer(text.data(), static_cast<XMP_StringLen>(text.size()), 0);
  } catch (const XMP_Error& e) {
    source.Fail(std::string("malformed ") + part + ": " + e.GetErrMsg());
  }
}

std::string Serialize(const SXMPMeta& meta) {
  std::string text;
  meta.SerializeToBuffer(&text, kXMP_OmitPacketWrapper, 0);
  return text;
}

// The extended part named by `guid`, put together from its segments; every
// byte of it must be present.
std::string AssembleExtension(const ByteSource& source, const Layout& layout, const std::string& guid) {
  std::vector<const Segment*> chunks;
  for (const auto& segment : layout.segments)
    if (segment.kind == Segment::kExtendedXmp && segment.guid == guid) chunks.push_back(&segment);
  if (chunks.empty()) return {};
  const std::uint32_t full = chunks.front()->fullLength;
  std::uint64_t available = 0;
  for (const Segment* chunk : chunks) {
    if (chunk->fullLength != full) source.Fail("Extended XMP segments disagree on the full length");
    if (chunk->chunkOffset > full || chunk->dataLength > full - chunk->chunkOffset)
      source.Fail("Extended XMP segment lies outside the extended part");
    available += chunk->dataLength;
  }
  if (available < full) source.Fail("Extended XMP is incomplete: segments are missing");
  std::sort(chunks.begin(), chunks.end(),
            [](const Segment* a, const Segment* b) { return a->chunkOffset < b->chunkOffset; });
  std::string text(full, '\0');
  std::uint64_t covered = 0;
  for (const Segment* chunk : chunks) {
    if (chunk->chunkOffset > covered) break;
    std::string data = source.Read(chunk->dataOffset, chunk->dataLength, "Extended XMP");
    text.replace(chunk->chunkOffset, data.size(), data);
    covered = std::max<std::uint64_t>(covered, chunk->chunkOffset + chunk->dataLength);
  }
  if (covered < full) source.Fail("Extended XMP is incomplete: segments are missing");
  return text;
}

std::string Segment1(std::string_view ns, std::string_view payload) {
  return std::string("\xFF\xE1", 2) + PutBe16(static_cast<std::uint16_t>(2 + ns.size() + payload.size())) +
         std::string(ns) + std::string(payload);
}

// Every top-level property as (namespace, path) with its serialized size.
struct Property {
  std::string ns, path;
  std::size_t size = 0;
};

std::vector<Property> TopLevelProperties(const SXMPMeta& meta) {
  std::vector<Property> properties;
  // What a packet of one property costs beyond the property itself.
  const std::size_t wrapper = Serialize(SXMPMeta()).size();
  SXMPIterator it(meta);
  std::string ns, path;
  XMP_OptionBits options = 0;
  while (it.Next(&ns, &path, nullptr, &options)) {
    if (options & kXMP_SchemaNode) continue;
    SXMPMeta single;
    SXMPUtils::DuplicateSubtree(meta, &single, ns.c_str(), path.c_str());
    const std::size_t size = Serialize(single).size();
    properties.push_back({ns, path, size > wrapper ? size - wrapper : size});
    it.Skip(kXMP_IterSkipSubtree);
  }
  return properties;
}

// The standard and extended segments for a packet too large for one.
std::string SplitIntoSegments(std::string_view packet, const ByteSource& source, std::uint32_t padding) {
  SXMPMeta standard;
  ParseInto(standard, packet, source, "XMP packet");
  SXMPMeta extended;
  std::vector<Property> properties = TopLevelProperties(standard);
  std::stable_sort(properties.begin(), properties.end(),
                   [](const Property& a, const Property& b) { return a.size > b.size; });
  // Room for xmpNote:HasExtendedXMP and its namespace.
  constexpr std::size_t kNoteRoom = 200;
  // Moving by the sizes measured once keeps this linear in the packet; the
  // standard part is serialized again only to confirm that it fits.
  std::uint64_t estimate = MinimalPacketSize(packet);
  std::size_t next = 0;
  auto moveNext = [&] {
    const Property& property = properties[next++];
    SXMPUtils::DuplicateSubtree(standard, &extended, property.ns.c_str(), property.path.c_str());
    standard.DeleteProperty(property.ns.c_str(), property.path.c_str());
    estimate = estimate > property.size ? estimate - property.size : 0;
  };
  while (next < properties.size() && estimate + kNoteRoom > kMaxStandardPacket) moveNext();
  // Where the estimate was too kind: move at least the excess, then measure.
  while (next < properties.size()) {
    const std::uint64_t actual = MinimalPacketSize(Serialize(standard)) + kNoteRoom;
    if (actual <= kMaxStandardPacket) break;
    const std::uint64_t target = estimate > actual - kMaxStandardPacket ? estimate - (actual - kMaxStandardPacket) : 0;
    do moveNext();
    while (next < properties.size() && estimate > target);
  }
  const std::string extendedText = Serialize(extended);
  const std::string guid = Md5Hex(extendedText);
  standard.SetProperty(kNoteNs, "xmpNote:HasExtendedXMP", guid.c_str());
  const std::string standardText = Serialize(standard);
  std::uint64_t minimal = MinimalPacketSize(standardText);
  if (minimal > kMaxStandardPacket) source.Fail("XMP packet cannot be split to fit a JPEG segment");
  std::string segments =
      Segment1(kStandardNs, *PacketOfSize(standardText, std::min<std::uint64_t>(minimal + PaddingFor(standardText, padding),
                                                                                kMaxStandardPacket)));
  if (extendedText.size() > 0xFFFFFFFFu) source.Fail("Extended XMP larger than 4 GiB");
  for (std::size_t at = 0; at < extendedText.size(); at += kMaxExtensionChunk) {
    std::string payload = guid + PutBe32(static_cast<std::uint32_t>(extendedText.size())) +
                          PutBe32(static_cast<std::uint32_t>(at)) + extendedText.substr(at, kMaxExtensionChunk);
    segments += Segment1(kExtensionNs, payload);
  }
  return segments;
}

}  // namespace

XmpPacketRead ReadJpeg(const ByteSource& source) {
  Layout layout = Survey(source);
  XmpPacketRead result;
  // Of several standard XMP segments the last is read, as ExifTool and
  // exempi read it: a writer that adds its packet without removing an older
  // one puts it after that one (ours leaves only one).
  auto standard = std::find_if(layout.segments.rbegin(), layout.segments.rend(),
                               [](const Segment& s) { return s.kind == Segment::kStandardXmp; });
  if (standard == layout.segments.rend()) return result;
  result.packet = source.Read(standard->dataOffset, standard->dataLength, "XMP packet");
  while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
  result.found = true;
  if (result.packet.find("HasExtendedXMP") == std::string::npos) return result;

  SXMPMeta meta;
  ParseInto(meta, result.packet, source, "XMP packet");
  std::string guid;
  if (!meta.GetProperty(kNoteNs, "xmpNote:HasExtendedXMP", &guid, nullptr)) return result;
  std::string extendedText = AssembleExtension(source, layout, guid);
  if (extendedText.empty()) return result;  // named but absent: the standard part is all there is
  SXMPMeta extended;
  ParseInto(extended, extendedText, source, "Extended XMP");
  SXMPUtils::DuplicateSubtree(extended, &meta, "*", "*", "*", "*");
  meta.DeleteProperty(kNoteNs, "xmpNote:HasExtendedXMP");
  meta.SerializeToBuffer(&result.packet, 0, 0);
  return result;
}

OutputPlan WriteJpeg(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Layout layout = Survey(source);
  const Segment* standard = nullptr;
  bool hadExtension = false;
  int standards = 0;
  for (const auto& segment : layout.segments) {
    if (segment.kind == Segment::kStandardXmp && !standard) standard = &segment;
    if (segment.kind == Segment::kStandardXmp) ++standards;
    if (segment.kind == Segment::kExtendedXmp) hadExtension = true;
  }
  OutputPlan plan;
  const std::uint64_t minimal = MinimalPacketSize(packet);
  if (standard && standards == 1 && !hadExtension && minimal <= kMaxStandardPacket) {
    if (auto fitted = PacketOfSize(packet, standard->dataLength)) {
      plan.Copy(0, standard->dataOffset);
      plan.Insert(*fitted);
      plan.Copy(standard->dataOffset + standard->dataLength,
                source.Size() - standard->dataOffset - standard->dataLength);
      return plan;
    }
  }
  std::string segments =
      minimal <= kMaxStandardPacket
          ? Segment1(kStandardNs, *PacketOfSize(packet, std::min<std::uint64_t>(
                                                           minimal + PaddingFor(packet, options.padding),
                                                           kMaxStandardPacket)))
          : SplitIntoSegments(packet, source, options.padding);

  // The new segments replace the old standard one, else follow the leading
  // JFIF/Exif segments; old Extended XMP segments, and further standard ones
  // (readers differ in which they take), are dropped.
  std::uint64_t insertAt = 2;
  if (standard) {
    insertAt = standard->offset;
  } else {
    for (const auto& segment : layout.segments) {
      if (segment.offset != insertAt || !(segment.marker == 0xE0 || segment.kind == Segment::kExif)) break;
      insertAt = segment.offset + segment.stored;
    }
  }
  std::uint64_t pos = 0;
  bool inserted = false;
  for (const auto& segment : layout.segments) {
    bool drop = segment.kind == Segment::kStandardXmp || segment.kind == Segment::kExtendedXmp;
    if (!inserted && segment.offset >= insertAt) {
      plan.Copy(pos, insertAt - pos);
      plan.Insert(segments);
      pos = insertAt;
      inserted = true;
    }
    if (drop) {
      plan.Copy(pos, segment.offset - pos);
      pos = segment.offset + segment.stored;
    }
  }
  if (!inserted) {
    plan.Copy(pos, insertAt - pos);
    plan.Insert(segments);
    pos = insertAt;
  }
  plan.Copy(pos, source.Size() - pos);
  return plan;
}

}  // namespace qelmedia::detail
