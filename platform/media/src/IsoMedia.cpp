// ISO base media (MP4, M4A, 3GP) and QuickTime (MOV) files: a sequence of
// boxes, each "size type [largesize] [uuid] content". The XMP is the content
// of the top-level uuid box BE7ACFCB-97A9-42E8-9C71-999491E3AFAC (ISO brands)
// or of moov/udta/XMP_ (QuickTime, brand "qt  " or no ftyp). Both are read;
// a write goes where the brand says and also updates the other one when the
// file has it, so that readers of either see the same packet.

#include <algorithm>
#include <map>
#include <optional>

#include "ContainerWalk.h"
#include "Formats.h"
#include "IsoBoxes.h"
#include "PacketText.h"

namespace qelmedia::detail {
namespace {

constexpr char kXmpUuid[16] = {'\xBE', '\x7A', '\xCF', '\xCB', '\x97', '\xA9', '\x42', '\xE8',
                               '\x9C', '\x71', '\x99', '\x94', '\x91', '\xE3', '\xAF', '\xAC'};
constexpr std::string_view kXmpUuidView(kXmpUuid, 16);
// Walking a container whose boxes are all 8 bytes long costs one read per
// box; beyond this many boxes in one container the file is refused.
constexpr std::size_t kMaxBoxesPerContainer = 1'000'000;

}  // namespace

// A box type as an error message shows it: bytes outside printable ASCII
// as \xNN.
std::string Printable(std::string_view type) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (char c : type) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown += c;
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 15];
    }
  }
  return shown;
}

std::vector<Box> ListBoxes(const ByteSource& source, std::uint64_t begin, std::uint64_t end, bool nested) {
  std::vector<Box> boxes;
  std::uint64_t pos = begin;
  while (pos < end) {
    if (end - pos < 8) {
      if (nested) break;
      source.Fail("truncated box header at byte " + std::to_string(pos));
    }
    if (boxes.size() >= kMaxBoxesPerContainer) source.Fail("more than a million boxes in one container");
    std::string header = source.Read(pos, 8, "box header");
    Box box;
    box.offset = pos;
    box.type = header.substr(4, 4);
    box.headerSize = 8;
    std::uint64_t size = Be32(header);
    if (size == 1) {
      if (end - pos < 16) source.Fail("truncated 64-bit box size at byte " + std::to_string(pos));
      size = Be64(source.Read(pos + 8, 8, "box size"));
      box.headerSize = 16;
      box.largeSize = true;
    } else if (size == 0) {
      size = end - pos;
      box.toEnd = true;
    }
    if (size < box.headerSize)
      source.Fail("box '" + Printable(box.type) + "' at byte " + std::to_string(pos) + " has an impossible size " +
                  std::to_string(size));
    if (size > end - pos)
      source.Fail("box '" + Printable(box.type) + "' at byte " + std::to_string(pos) + " runs past the end of " +
                  (nested ? "its parent box" : "the file"));
    box.size = size;
    if (box.type == "uuid" && size >= box.headerSize + 16) {
      box.xmpUuid = source.Read(pos + box.headerSize, 16, "uuid") == kXmpUuidView;
      if (box.xmpUuid) box.headerSize += 16;  // the XMP is what follows the uuid
    }
    boxes.push_back(box);
    pos += size;
  }
  return boxes;
}

const Box* FindBox(const std::vector<Box>& boxes, std::string_view type) {
  for (const auto& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

namespace {

// Where the XMP of the file is, found by walking the top level and moov/udta.
struct Layout {
  bool quickTime = false;
  std::vector<Box> top;
  std::optional<Box> uuidXmp;
  std::vector<Box> moreUuidXmp;  // further XMP uuid boxes: blanked by a write
  std::optional<Box> moov;
  std::optional<Box> udta;
  std::optional<Box> xmpAtom;
  std::uint64_t moovChildrenEnd = 0;  // where a new child of moov goes (before left-over bytes)
  std::uint64_t udtaChildrenEnd = 0;  // where a new child of udta goes (before QuickTime's zero terminator)
  // A last child of size 0 ("to the end of its parent") would take in a box
  // appended after it: it is given its size first.
  std::optional<Box> moovOpenChild, udtaOpenChild;
};

std::optional<Box> OpenLastChild(const std::vector<Box>& children) {
  if (!children.empty() && children.back().toEnd) return children.back();
  return std::nullopt;
}

Layout Survey(const ByteSource& source) {
  Layout layout;
  layout.top = ListBoxes(source, 0, source.Size(), false);
  if (layout.top.empty()) source.Fail("no boxes");
  layout.quickTime = layout.top.front().type != "ftyp" ||
                     (layout.top.front().ContentSize() >= 4 &&
                      source.Read(layout.top.front().ContentOffset(), 4, "brand") == "qt  ");
  for (const auto& box : layout.top) {
    if (box.xmpUuid) {
      if (layout.uuidXmp)
        layout.moreUuidXmp.push_back(box);
      else
        layout.uuidXmp = box;
    }
    if (box.type == "moov" && !layout.moov) layout.moov = box;
  }
  if (layout.moov) {
    std::vector<Box> moovChildren = ListBoxes(source, layout.moov->ContentOffset(), layout.moov->End(), true);
    layout.moovOpenChild = OpenLastChild(moovChildren);
    layout.moovChildrenEnd = moovChildren.empty() ? layout.moov->ContentOffset() : moovChildren.back().End();
    if (const Box* udta = FindBox(moovChildren, "udta")) {
      layout.udta = *udta;
      std::vector<Box> udtaChildren = ListBoxes(source, udta->ContentOffset(), udta->End(), true);
      layout.udtaOpenChild = OpenLastChild(udtaChildren);
      layout.udtaChildrenEnd = udtaChildren.empty() ? udta->ContentOffset() : udtaChildren.back().End();
      if (const Box* atom = FindBox(udtaChildren, "XMP_")) layout.xmpAtom = *atom;
    }
  }
  return layout;
}

}  // namespace

std::string BoxHeader(std::string_view type, std::uint64_t contentSize) {
  if (contentSize + 8 <= 0xFFFFFFFFu) return PutBe32(std::uint32_t(contentSize + 8)) + std::string(type);
  return PutBe32(1) + std::string(type) + PutBe64(contentSize + 16);
}

std::string MakeBox(std::string_view type, std::string_view content) {
  return BoxHeader(type, content.size()) + std::string(content);
}

namespace {

// A box of the same size and header form that readers skip.
std::string FreeBoxLike(const Box& box) {
  std::string header = box.largeSize ? PutBe32(1) + "free" + PutBe64(box.size) : PutBe32(std::uint32_t(box.size)) + "free";
  return header + std::string(static_cast<std::size_t>(box.size - header.size()), '\0');
}

// Adds `delta` to the size field of a box whose header starts at `at` in
// `bytes`.
void GrowBoxSize(std::string& bytes, std::size_t at, std::uint64_t delta, const ByteSource& source) {
  std::uint32_t small = Be32(bytes, at);
  if (small == 1) {
    bytes.replace(at + 8, 8, PutBe64(Be64(bytes, at + 8) + delta));
    return;
  }
  std::uint64_t size = small == 0 ? bytes.size() - at - delta : small;  // size 0: ran to the end
  if (size + delta > 0xFFFFFFFFu)
    source.Fail("box '" + Printable(bytes.substr(at + 4, 4)) + "' would outgrow its 32-bit size field");
  bytes.replace(at, 4, PutBe32(std::uint32_t(size + delta)));
}

// Writes the real size into the header of a box of size 0.
void CloseOpenBox(std::string& bytes, std::size_t at, const Box& box, const ByteSource& source) {
  if (box.size > 0xFFFFFFFFu) source.Fail("box '" + Printable(box.type) + "' of size 0 is too large to be given its size");
  bytes.replace(at, 4, PutBe32(std::uint32_t(box.size)));
}

}  // namespace

bool IsMediaBox(const Box& box) { return box.type == "mdat" || box.type == "moof"; }

// Shifts every chunk offset (stco, co64) in moov that points at or after
// `from` by `delta`: the media data behind a grown moov moved by that much.
void ShiftChunkOffsets(std::string& moov, std::uint64_t from, std::uint64_t delta, const ByteSource& source) {
  MemorySource bytes(moov, source.Name());
  std::vector<Box> path = ListBoxes(bytes, 8 + (Be32(moov) == 1 ? 8 : 0), moov.size(), true);
  for (const auto& trak : path) {
    if (trak.type != "trak") continue;
    for (const auto& mdia : ListBoxes(bytes, trak.ContentOffset(), trak.End(), true)) {
      if (mdia.type != "mdia") continue;
      for (const auto& minf : ListBoxes(bytes, mdia.ContentOffset(), mdia.End(), true)) {
        if (minf.type != "minf") continue;
        for (const auto& stbl : ListBoxes(bytes, minf.ContentOffset(), minf.End(), true)) {
          if (stbl.type != "stbl") continue;
          for (const auto& table : ListBoxes(bytes, stbl.ContentOffset(), stbl.End(), true)) {
            bool wide = table.type == "co64";
            if (table.type != "stco" && !wide) continue;
            if (table.ContentSize() < 8) source.Fail("truncated chunk offset table");
            std::size_t at = static_cast<std::size_t>(table.ContentOffset());
            std::uint64_t count = Be32(moov, at + 4);
            std::size_t width = wide ? 8 : 4;
            if (count > (table.ContentSize() - 8) / width) source.Fail("chunk offset table longer than its box");
            for (std::uint64_t i = 0; i < count; ++i) {
              std::size_t entry = at + 8 + static_cast<std::size_t>(i) * width;
              std::uint64_t offset = wide ? Be64(moov, entry) : Be32(moov, entry);
              if (offset < from) continue;
              if (wide) {
                moov.replace(entry, 8, PutBe64(offset + delta));
              } else {
                if (offset + delta > 0xFFFFFFFFu)
                  source.Fail("the grown XMP would push media data past 4 GiB (32-bit chunk offsets)");
                moov.replace(entry, 4, PutBe32(std::uint32_t(offset + delta)));
              }
            }
          }
        }
      }
    }
  }
}

namespace {

// The top-level byte ranges the write replaces (offset -> old length, new
// bytes) and what it appends at the end of the file.
struct Edits {
  std::map<std::uint64_t, std::pair<std::uint64_t, std::string>> replaced;
  std::string appended;
};

void EditUuid(const Layout& layout, std::string_view packet, const WriteOptions& options,
              std::uint64_t lastMediaStart, bool hasMedia, Edits& edits) {
  // Readers differ in which of several XMP boxes they take: only one is left.
  for (const auto& extra : layout.moreUuidXmp) edits.replaced[extra.offset] = {extra.size, FreeBoxLike(extra)};
  if (layout.uuidXmp) {
    const Box& old = *layout.uuidXmp;
    if (auto fitted = PacketOfSize(packet, old.ContentSize())) {
      edits.replaced[old.ContentOffset()] = {old.ContentSize(), *fitted};
      return;
    }
    std::string box = MakeBox("uuid", std::string(kXmpUuidView) + PacketWithPadding(packet, options.padding));
    if (!hasMedia || old.offset > lastMediaStart) {
      edits.replaced[old.offset] = {old.size, box};  // nothing that media offsets point into follows
    } else {
      edits.replaced[old.offset] = {old.size, FreeBoxLike(old)};
      edits.appended += box;
    }
    return;
  }
  edits.appended += MakeBox("uuid", std::string(kXmpUuidView) + PacketWithPadding(packet, options.padding));
}

void EditMoov(const ByteSource& source, const Layout& layout, std::string_view packet, const WriteOptions& options,
              Edits& edits) {
  if (layout.xmpAtom) {
    if (auto fitted = PacketOfSize(packet, layout.xmpAtom->ContentSize())) {
      edits.replaced[layout.xmpAtom->ContentOffset()] = {layout.xmpAtom->ContentSize(), *fitted};
      return;
    }
  }
  if (!layout.moov) source.Fail("no moov box to hold the XMP");
  const Box& moovBox = *layout.moov;
  std::string moov = source.Read(moovBox.offset, moovBox.size, "moov box");
  const std::string atom = MakeBox("XMP_", PacketWithPadding(packet, options.padding));
  const auto rel = [&](std::uint64_t absolute) { return static_cast<std::size_t>(absolute - moovBox.offset); };
  std::uint64_t delta = 0;
  if (layout.xmpAtom) {
    moov.replace(rel(layout.xmpAtom->offset), static_cast<std::size_t>(layout.xmpAtom->size), atom);
    delta = atom.size() - layout.xmpAtom->size;
    GrowBoxSize(moov, rel(layout.udta->offset), delta, source);
  } else if (layout.udta) {
    if (layout.udtaOpenChild) CloseOpenBox(moov, rel(layout.udtaOpenChild->offset), *layout.udtaOpenChild, source);
    moov.insert(rel(layout.udtaChildrenEnd), atom);
    delta = atom.size();
    GrowBoxSize(moov, rel(layout.udta->offset), delta, source);
  } else {
    if (layout.moovOpenChild) CloseOpenBox(moov, rel(layout.moovOpenChild->offset), *layout.moovOpenChild, source);
    std::string udta = MakeBox("udta", atom);
    moov.insert(rel(layout.moovChildrenEnd), udta);
    delta = udta.size();
  }
  GrowBoxSize(moov, 0, delta, source);
  if (moovBox.toEnd && moov.size() > 0xFFFFFFFFu) source.Fail("moov box too large");

  // The media data behind moov moves by delta, unless a free box right after
  // moov takes up the growth.
  auto after = std::find_if(layout.top.begin(), layout.top.end(),
                            [&](const Box& box) { return box.offset == moovBox.End(); });
  bool mediaFollows = std::any_of(layout.top.begin(), layout.top.end(),
                                  [&](const Box& box) { return IsMediaBox(box) && box.offset > moovBox.offset; });
  std::uint64_t replacedLength = moovBox.size;
  if (mediaFollows && after != layout.top.end() && (after->type == "free" || after->type == "skip") &&
      !after->largeSize && (after->size == delta || after->size >= delta + 8)) {
    replacedLength += after->size;
    if (after->size > delta) moov += MakeBox("free", std::string(static_cast<std::size_t>(after->size - delta - 8), '\0'));
  } else if (mediaFollows) {
    if (std::any_of(layout.top.begin(), layout.top.end(),
                    [&](const Box& box) { return box.type == "moof" && box.offset > moovBox.offset; }))
      source.Fail("fragmented file: the XMP does not fit its old room and moov cannot grow before the fragments");
    ShiftChunkOffsets(moov, moovBox.End(), delta, source);
  }
  edits.replaced[moovBox.offset] = {replacedLength, moov};
}

}  // namespace

XmpPacketRead ReadIsoMedia(const ByteSource& source) {
  Layout layout = Survey(source);
  XmpPacketRead result;
  const std::optional<Box>& preferred = layout.quickTime ? layout.xmpAtom : layout.uuidXmp;
  const std::optional<Box>& other = layout.quickTime ? layout.uuidXmp : layout.xmpAtom;
  const std::optional<Box>& chosen = preferred ? preferred : other;
  if (chosen) {
    result.packet = source.Read(chosen->ContentOffset(), chosen->ContentSize(), "XMP packet");
    result.found = true;
  }
  return result;
}

OutputPlan WriteIsoMedia(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Layout layout = Survey(source);
  bool hasMedia = false;
  std::uint64_t lastMediaStart = 0;
  for (const auto& box : layout.top)
    if (IsMediaBox(box)) {
      hasMedia = true;
      lastMediaStart = std::max(lastMediaStart, box.offset);
    }

  Edits edits;
  if (!layout.quickTime || layout.uuidXmp) EditUuid(layout, packet, options, lastMediaStart, hasMedia, edits);
  if (layout.quickTime || layout.xmpAtom) EditMoov(source, layout, packet, options, edits);

  // Boxes appended after a last box of size 0 ("to the end of the file")
  // need that box to state its size.
  const Box& last = layout.top.back();
  if (!edits.appended.empty() && last.toEnd && !edits.replaced.count(last.offset)) {
    if (last.size > 0xFFFFFFFFu) source.Fail("the last box runs to the end of the file and is too large to size");
    edits.replaced[last.offset] = {8, PutBe32(std::uint32_t(last.size)) + last.type};
  }

  OutputPlan plan;
  std::uint64_t pos = 0;
  for (const auto& [offset, edit] : edits.replaced) {
    if (offset < pos) source.Fail("overlapping XMP boxes");
    plan.Copy(pos, offset - pos);
    plan.Insert(edit.second);
    pos = offset + edit.first;
  }
  plan.Copy(pos, source.Size() - pos);
  plan.Insert(edits.appended);
  return plan;
}

}  // namespace qelmedia::detail

namespace qelmedia::detail {

std::vector<IsoBoxSpan> ListIsoBoxes(const ByteSource& source, std::uint64_t begin, std::uint64_t end, bool nested) {
  std::vector<IsoBoxSpan> spans;
  for (const Box& box : ListBoxes(source, begin, end, nested))
    spans.push_back({box.offset, box.ContentOffset(), box.End(), box.type});
  return spans;
}

}  // namespace qelmedia::detail
