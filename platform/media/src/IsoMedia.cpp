// ISO base media (MP4, M4A, 3GP) and QuickTime (MOV) files: a sequence of
// boxes, each "size type [largesize] [uuid] content". The XMP is the content
// of the top-level uuid box BE7ACFCB-97A9-42E8-9C71-999491E3AFAC (ISO brands)
// or of moov/udta/XMP_ (QuickTime, brand "qt  " or no ftyp), or an item of
// the top-level meta box (HEIF, AVIF; see IsoItems.h). All are read; a write
// goes where the brand says and also updates the others the file has, so
// that readers of any see the same packet.
//
// A new top-level box goes right after the last box of media data (mdat,
// moof, or one an item points into), where no media byte moves: before mfra
// in a fragmented file (whose mfro must stay the file's last 16 bytes), and
// between mdat and moov when moov comes last (some readers look for the XMP
// before moov only).

#include <algorithm>
#include <optional>

#include "ContainerWalk.h"
#include "Formats.h"
#include "IsoBoxes.h"
#include "IsoItems.h"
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


// The boxes in [begin, end) of the source. Inside a box (nested), fewer than
// 8 bytes left over end the list (QuickTime ends udta with a 32-bit zero).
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
  bool heif = false;  // HEIF/AVIF: the XMP is an item of the meta box
  std::vector<Box> top;
  std::optional<Box> uuidXmp;
  std::vector<Box> moreUuidXmp;  // further XMP uuid boxes: blanked by a write
  std::optional<Box> moov;
  std::optional<Box> udta;
  std::optional<Box> xmpAtom;
  std::vector<Box> moreXmpAtoms;  // XMP_ atoms of further udta boxes: blanked by a write
  std::optional<Box> meta;         // top-level meta box
  MetaItems items;                 // its items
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
  if (layout.top.front().type == "ftyp" && layout.top.front().ContentSize() >= 8) {
    const Box& ftyp = layout.top.front();
    const std::string brands =
        source.Read(ftyp.ContentOffset(), std::min<std::uint64_t>(ftyp.ContentSize(), 4096), "brands");
    static const char* const kHeifBrands[] = {"avif", "avis", "heic", "heix", "heim", "heis",
                                              "hevc", "hevx", "mif1", "msf1", "mif2"};
    auto isHeif = [&](std::string_view brand) {
      return std::any_of(std::begin(kHeifBrands), std::end(kHeifBrands), [&](const char* b) { return brand == b; });
    };
    layout.heif = isHeif(std::string_view(brands).substr(0, 4));
    for (std::size_t at = 8; at + 4 <= brands.size() && !layout.heif; at += 4)
      layout.heif = isHeif(std::string_view(brands).substr(at, 4)) &&
                    std::none_of(layout.top.begin(), layout.top.end(), [](const Box& b) { return b.type == "moov"; });
  }
  for (const auto& box : layout.top) {
    if (box.xmpUuid) {
      if (layout.uuidXmp)
        layout.moreUuidXmp.push_back(box);
      else
        layout.uuidXmp = box;
    }
    if (box.type == "moov" && !layout.moov) layout.moov = box;
    if (box.type == "meta" && !layout.meta && box.ContentSize() >= 4) {
      layout.meta = box;
      layout.items = ReadMetaItems(source, box.ContentOffset() + 4, box.End());
    }
  }
  if (layout.moov) {
    std::vector<Box> moovChildren = ListBoxes(source, layout.moov->ContentOffset(), layout.moov->End(), true);
    layout.moovOpenChild = OpenLastChild(moovChildren);
    layout.moovChildrenEnd = moovChildren.empty() ? layout.moov->ContentOffset() : moovChildren.back().End();
    // Every udta is looked at: an XMP_ atom in a second one is a placement
    // too (one that runs past its udta is an error, not passed over).
    // The udta that gets a new atom: the one holding the first XMP_, else the first.
    const Box* chosen = nullptr;
    std::vector<Box> chosenChildren;
    for (const auto& udta : moovChildren) {
      if (udta.type != "udta") continue;
      std::vector<Box> udtaChildren = ListBoxes(source, udta.ContentOffset(), udta.End(), true);
      bool holdsFirst = false;
      for (const auto& atom : udtaChildren) {
        if (atom.type != "XMP_") continue;
        if (layout.xmpAtom) {
          layout.moreXmpAtoms.push_back(atom);
        } else {
          layout.xmpAtom = atom;
          holdsFirst = true;
        }
      }
      if (!chosen || holdsFirst) {
        chosen = &udta;
        chosenChildren = std::move(udtaChildren);
      }
    }
    if (chosen) {
      layout.udta = *chosen;
      layout.udtaOpenChild = OpenLastChild(chosenChildren);
      layout.udtaChildrenEnd = chosenChildren.empty() ? chosen->ContentOffset() : chosenChildren.back().End();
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
// `from` by `delta`: the media data behind a grown (or shrunk) moov moved by
// that much.
void ShiftChunkOffsets(std::string& moov, std::uint64_t from, std::int64_t delta, const ByteSource& source) {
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
              // An offset past the end points at no media: shifting it could
              // wrap (a 64-bit one) or aim it into the new headers.
              if (offset > source.Size())
                source.Fail("chunk offset " + std::to_string(offset) + " points past the end of the file");
              // offset <= the file's size, so neither sum can wrap.
              const std::uint64_t moved = offset + static_cast<std::uint64_t>(delta);
              if (delta < 0 && offset < from + static_cast<std::uint64_t>(-delta))
                source.Fail("chunk offset " + std::to_string(offset) + " points into the XMP box");
              if (wide) {
                moov.replace(entry, 8, PutBe64(moved));
              } else {
                if (moved > 0xFFFFFFFFu)
                  source.Fail("the grown XMP would push media data past 4 GiB (32-bit chunk offsets)");
                moov.replace(entry, 4, PutBe32(std::uint32_t(moved)));
              }
            }
          }
        }
      }
    }
  }
}

namespace {

// What a write changes at the top level: byte ranges replaced (offset, old
// length, new bytes; an old length of 0 inserts) and the boxes inserted
// after the last media box.
struct Edit {
  std::uint64_t offset = 0, length = 0;
  std::string bytes;
};

struct Edits {
  std::vector<Edit> replaced;
  std::uint64_t insertAt = 0;  // right after the last box of media data
  std::string inserted;
  void Replace(std::uint64_t offset, std::uint64_t length, std::string bytes) {
    replaced.push_back({offset, length, std::move(bytes)});
  }
  // Where original byte `at` (at most insertAt) lands in the new file.
  std::uint64_t NewOffset(std::uint64_t at) const {
    std::uint64_t moved = at;
    for (const auto& edit : replaced)
      if (edit.offset < at) moved += edit.bytes.size() - edit.length;
    return moved;
  }
};

// Where new top-level boxes go: after the last box that holds media data or
// data an item points at; the end of the file when there is none.
std::uint64_t InsertionPoint(const Layout& layout) {
  std::uint64_t at = 0;
  bool any = false;
  for (const auto& box : layout.top) {
    bool pinned = IsMediaBox(box);
    for (const auto& [offset, length] : layout.items.pinned)
      if (offset < box.End() && offset + length > box.offset) pinned = true;
    if (pinned) {
      at = box.End();
      any = true;
    }
  }
  return any ? at : layout.top.back().End();
}

std::string XmpUuidBox(std::string_view packet, const WriteOptions& options) {
  return MakeBox("uuid", std::string(kXmpUuidView) + PacketWithPadding(packet, options.padding));
}

// Whether a new uuid box can go right after moov, before the media data
// (where readers that stop at the media find it), the chunk offsets in moov
// shifted: an ISO file whose moov comes before all of its media, with no
// fragments, no XMP_ atom (whose growth moves moov's end) and no items whose
// data would move.
bool UuidGoesBeforeMedia(const Layout& layout, std::uint64_t insertAt) {
  if (layout.quickTime || layout.xmpAtom || !layout.moov) return false;
  const Box& moov = *layout.moov;
  for (const auto& box : layout.top) {
    if (box.type == "moof") return false;
    if (IsMediaBox(box) && box.offset < moov.offset) return false;
  }
  for (const auto& range : layout.items.pinned)
    if (range.first >= moov.offset) return false;
  return moov.End() < insertAt && !moov.toEnd;
}

// The uuid box right after moov: old XMP boxes between moov and the media
// go, those before moov become free space, those after the media go; the
// media data moves by the difference and the chunk offsets follow.
void EditUuidBeforeMedia(const ByteSource& source, const Layout& layout, std::string_view packet,
                         const WriteOptions& options, Edits& edits) {
  const Box& moovBox = *layout.moov;
  std::vector<Box> old = layout.moreUuidXmp;
  if (layout.uuidXmp) old.push_back(*layout.uuidXmp);
  const std::string box = XmpUuidBox(packet, options);
  std::int64_t delta = static_cast<std::int64_t>(box.size());
  for (const auto& b : old) {
    if (b.offset < moovBox.offset) {
      edits.Replace(b.offset, b.size, FreeBoxLike(b));
    } else {
      edits.Replace(b.offset, b.size, "");
      if (b.offset < edits.insertAt) delta -= static_cast<std::int64_t>(b.size);
    }
  }
  std::string moov = source.Read(moovBox.offset, moovBox.size, "moov box");
  ShiftChunkOffsets(moov, moovBox.End(), delta, source);
  edits.Replace(moovBox.offset, moovBox.size, moov + box);
}

void EditUuid(const ByteSource& source, const Layout& layout, std::string_view packet, const WriteOptions& options,
              Edits& edits) {
  if (layout.uuidXmp && layout.uuidXmp->offset <= edits.insertAt && layout.moreUuidXmp.empty())
    if (auto fitted = PacketOfSize(packet, layout.uuidXmp->ContentSize())) {
      edits.Replace(layout.uuidXmp->ContentOffset(), layout.uuidXmp->ContentSize(), *fitted);
      return;
    }
  if (UuidGoesBeforeMedia(layout, edits.insertAt)) return EditUuidBeforeMedia(source, layout, packet, options, edits);
  // Readers differ in which of several XMP boxes they take: only one is left.
  for (const auto& extra : layout.moreUuidXmp) edits.Replace(extra.offset, extra.size, FreeBoxLike(extra));
  if (layout.uuidXmp) {
    const Box& old = *layout.uuidXmp;
    // A box further back than the insertion point (after mfra, or after a
    // moov that follows the media data) is in the wrong place: it moves.
    if (old.offset <= edits.insertAt)
      if (auto fitted = PacketOfSize(packet, old.ContentSize())) {
        edits.Replace(old.ContentOffset(), old.ContentSize(), *fitted);
        return;
      }
    // Before the media it becomes free space (the media must not move);
    // after it, it goes.
    if (old.offset < edits.insertAt)
      edits.Replace(old.offset, old.size, FreeBoxLike(old));
    else
      edits.Replace(old.offset, old.size, "");
  }
  edits.inserted += XmpUuidBox(packet, options);
}

// A HEIF/AVIF file without an XMP item gets one: the meta box rebuilt with
// its entries (the other items' bytes behind it moved with it), the packet
// in an mdat box of its own at the insertion point.
void AddItem(const ByteSource& source, const Layout& layout, std::string_view packet, const WriteOptions& options,
             Edits& edits) {
  const Box& meta = *layout.meta;
  const std::string data = PacketWithPadding(packet, options.padding);
  if (data.size() + 8 > 0xFFFFFFFFu) source.Fail("XMP item too large");
  const std::string trial = MetaWithXmpItem(source, meta.offset, meta.headerSize, meta.End(), 0, data.size(), 0);
  const std::int64_t shift = static_cast<std::int64_t>(trial.size()) - static_cast<std::int64_t>(meta.size);
  edits.Replace(meta.offset, meta.size, trial);
  const std::size_t index = edits.replaced.size() - 1;
  const std::uint64_t at = edits.NewOffset(edits.insertAt) + edits.inserted.size() + 8;
  edits.replaced[index].bytes = MetaWithXmpItem(source, meta.offset, meta.headerSize, meta.End(), at, data.size(), shift);
  edits.inserted += MakeBox("mdat", data);
}

// The XMP item of the meta box: rewritten where it is when the packet fits
// its extent, else moved into an mdat box of its own at the insertion point
// (its location fields changed, the old bytes blanked).
void EditItem(const ByteSource& source, const Layout& layout, std::string_view packet, const WriteOptions& options,
              Edits& edits) {
  const XmpItem& item = *layout.items.xmp;
  // Its bytes are written over (or blanked) only where they are data: inside
  // idat, or inside one top-level box other than ftyp, moov and meta, no
  // box header included.
  const bool overwritable =
      item.extents.size() == 1 &&
      (item.inIdat || std::any_of(layout.top.begin(), layout.top.end(), [&](const Box& box) {
         const ItemExtent& e = item.extents[0];
         return box.type != "ftyp" && box.type != "moov" && box.type != "meta" && box.ContentOffset() <= e.offset &&
                e.offset <= box.End() &&
                e.length <= box.End() - e.offset;
       }));
  if (overwritable)
    if (auto fitted = PacketOfSize(packet, item.extents[0].length)) {
      edits.Replace(item.extents[0].offset, item.extents[0].length, *fitted);
      return;
    }
  if (item.extents.size() != 1 || item.inIdat)
    source.Fail("the XMP item does not fit its room and is stored in a way this writer cannot move");
  const ItemExtent& extent = item.extents[0];
  if (extent.offset + extent.length > edits.insertAt)
    source.Fail("the XMP item does not fit its room and lies after the media data");
  const std::string data = PacketWithPadding(packet, options.padding);
  const std::uint64_t at = edits.NewOffset(edits.insertAt) + edits.inserted.size() + 8;
  const std::uint64_t field = at - item.baseOffset;
  auto put = [&](std::uint64_t fieldAt, unsigned width, std::uint64_t value) {
    if (width == 4 && value > 0xFFFFFFFFu) source.Fail("the moved XMP item's location does not fit its iloc field");
    edits.Replace(fieldAt, width, width == 4 ? PutBe32(std::uint32_t(value)) : PutBe64(value));
  };
  if (item.offsetSize == 0 || at < item.baseOffset)
    source.Fail("the XMP item does not fit its room and its location cannot be changed");
  put(extent.offsetFieldAt, item.offsetSize, field);
  put(extent.lengthFieldAt, item.lengthSize, data.size());
  if (overwritable)
    edits.Replace(extent.offset, extent.length, std::string(static_cast<std::size_t>(extent.length), ' '));
  if (data.size() + 8 > 0xFFFFFFFFu) source.Fail("XMP item too large");
  edits.inserted += MakeBox("mdat", data);
}

void EditMoov(const ByteSource& source, const Layout& layout, std::string_view packet, const WriteOptions& options,
              Edits& edits) {
  if (layout.xmpAtom) {
    if (auto fitted = PacketOfSize(packet, layout.xmpAtom->ContentSize())) {
      edits.Replace(layout.xmpAtom->ContentOffset(), layout.xmpAtom->ContentSize(), *fitted);
      // Further XMP_ atoms (in a second udta) become free atoms of their size.
      for (const auto& extra : layout.moreXmpAtoms) edits.Replace(extra.offset, extra.size, FreeBoxLike(extra));
      return;
    }
  }
  if (!layout.moov) source.Fail("no moov box to hold the XMP");
  const Box& moovBox = *layout.moov;
  std::string moov = source.Read(moovBox.offset, moovBox.size, "moov box");
  const std::string atom = MakeBox("XMP_", PacketWithPadding(packet, options.padding));
  const auto rel = [&](std::uint64_t absolute) { return static_cast<std::size_t>(absolute - moovBox.offset); };
  for (const auto& extra : layout.moreXmpAtoms)
    moov.replace(rel(extra.offset), static_cast<std::size_t>(extra.size), FreeBoxLike(extra));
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
  const bool mediaFollows = moovBox.offset < edits.insertAt;
  std::uint64_t replacedLength = moovBox.size;
  if (mediaFollows && after != layout.top.end() && (after->type == "free" || after->type == "skip") &&
      !after->largeSize && (after->size == delta || after->size >= delta + 8)) {
    replacedLength += after->size;
    if (after->size > delta) moov += MakeBox("free", std::string(static_cast<std::size_t>(after->size - delta - 8), '\0'));
  } else if (mediaFollows) {
    if (std::any_of(layout.top.begin(), layout.top.end(),
                    [&](const Box& box) { return box.type == "moof" && box.offset > moovBox.offset; }))
      source.Fail("fragmented file: the XMP does not fit its old room and moov cannot grow before the fragments");
    if (std::any_of(layout.items.pinned.begin(), layout.items.pinned.end(),
                    [&](const auto& range) { return range.first >= moovBox.End(); }))
      source.Fail("the XMP does not fit its old room and moov cannot grow before the data of the file's items");
    ShiftChunkOffsets(moov, moovBox.End(), static_cast<std::int64_t>(delta), source);
  }
  edits.Replace(moovBox.offset, replacedLength, moov);
}

}  // namespace

XmpPacketRead ReadIsoMedia(const ByteSource& source) {
  Layout layout = Survey(source);
  XmpPacketRead result;
  // The brand's own placement first, then the others.
  const std::optional<Box>& preferred = layout.quickTime ? layout.xmpAtom : layout.uuidXmp;
  const std::optional<Box>& other = layout.quickTime ? layout.uuidXmp : layout.xmpAtom;
  const std::optional<Box>& chosen = preferred ? preferred : other;
  if (layout.heif && layout.items.xmp) {  // a HEIF file's own placement is its item
    result.packet = ReadItem(source, *layout.items.xmp);
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  } else if (chosen) {
    result.packet = source.Read(chosen->ContentOffset(), chosen->ContentSize(), "XMP packet");
    result.found = true;
  } else if (layout.items.xmp) {
    result.packet = ReadItem(source, *layout.items.xmp);
    while (!result.packet.empty() && result.packet.back() == '\0') result.packet.pop_back();
    result.found = true;
  }
  return result;
}

OutputPlan WriteIsoMedia(const ByteSource& source, std::string_view packet, const WriteOptions& options) {
  Layout layout = Survey(source);
  Edits edits;
  edits.insertAt = InsertionPoint(layout);

  if (layout.heif && layout.meta && !layout.moov) {
    // The item is the one placement: XMP uuid boxes go (free space before
    // the media, removed after it).
    std::vector<Box> uuids = layout.moreUuidXmp;
    if (layout.uuidXmp) uuids.push_back(*layout.uuidXmp);
    for (const auto& box : uuids) edits.Replace(box.offset, box.size, box.offset < edits.insertAt ? FreeBoxLike(box) : "");
    if (layout.items.xmp)
      EditItem(source, layout, packet, options, edits);
    else
      AddItem(source, layout, packet, options, edits);
  } else if (layout.items.xmp && !layout.quickTime && !layout.uuidXmp && !layout.xmpAtom) {
    // An MP4 that keeps its XMP as an item: the item stays its one placement.
    EditItem(source, layout, packet, options, edits);
  } else {
    if (!layout.quickTime || layout.uuidXmp) EditUuid(source, layout, packet, options, edits);
    if (layout.quickTime || layout.xmpAtom) EditMoov(source, layout, packet, options, edits);
    if (layout.items.xmp) EditItem(source, layout, packet, options, edits);
  }

  // Boxes inserted after a last box of size 0 ("to the end of the file")
  // need that box to state its size.
  const Box& last = layout.top.back();
  if (!edits.inserted.empty() && last.toEnd && edits.insertAt == source.Size() &&
      std::none_of(edits.replaced.begin(), edits.replaced.end(),
                   [&](const Edit& e) { return e.offset <= last.offset && e.offset + e.length > last.offset; })) {
    if (last.size > 0xFFFFFFFFu) source.Fail("the last box runs to the end of the file and is too large to size");
    edits.Replace(last.offset, 4, PutBe32(std::uint32_t(last.size)));
  }
  if (!edits.inserted.empty()) edits.replaced.push_back({edits.insertAt, 0, std::move(edits.inserted)});

  // By offset; at one offset an insertion comes first.
  std::stable_sort(edits.replaced.begin(), edits.replaced.end(), [](const Edit& a, const Edit& b) {
    return a.offset != b.offset ? a.offset < b.offset : (a.length == 0) > (b.length == 0);
  });
  OutputPlan plan;
  std::uint64_t pos = 0;
  for (const auto& edit : edits.replaced) {
    if (edit.offset < pos) source.Fail("overlapping XMP boxes");
    plan.Copy(pos, edit.offset - pos);
    plan.Insert(edit.bytes);
    pos = edit.offset + edit.length;
  }
  plan.Copy(pos, source.Size() - pos);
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
