// MP3 chapters: ID3v2 CHAP frames (element ID, start and end in
// milliseconds, byte offsets, sub-frames; the title is the TIT2 sub-frame)
// and CTOC frames (element ID, flags, the ordered list of child element IDs,
// which may name CHAP or further CTOC frames).
//
// Reading: every CHAP frame is a chapter. The top-level CTOC's walk (depth
// first; an entry naming a missing element, or a CTOC already on the walk's
// path or already walked, is passed over) gives their order, CHAP frames it
// does not reach follow in file order; the list is then sorted by start.
//
// Writing: one CHAP frame per chapter ("ch0", "ch1"...) and a top-level
// ordered CTOC "toc" listing them; a CTOC entry count is one byte, so a
// longer list is split into child CTOCs ("toc0", "toc1"...) of 255 each.

#include <unordered_map>
#include <unordered_set>

#include "ChapterFormats.h"
#include "Id3Tag.h"

namespace qelmedia::detail {
namespace {

constexpr std::size_t kCtocEntries = 255;
constexpr std::uint32_t kNoOffset = 0xFFFFFFFFu;

struct ChapFrame {
  std::string id;
  NativeChapter chapter;
};

struct CtocFrame {
  std::string id;
  bool topLevel = false;
  std::vector<std::string> children;
};

std::uint32_t Syncsafe(std::string_view b, std::size_t at) {
  return (std::uint32_t(std::uint8_t(b[at]) & 0x7F) << 21) | (std::uint32_t(std::uint8_t(b[at + 1]) & 0x7F) << 14) |
         (std::uint32_t(std::uint8_t(b[at + 2]) & 0x7F) << 7) | (std::uint32_t(std::uint8_t(b[at + 3]) & 0x7F));
}

// A NUL-terminated string at `pos` of `data`; pos moves past the NUL.
std::string TerminatedString(std::string_view data, std::size_t& pos, const ByteSource& source, const char* frame) {
  std::size_t end = data.find('\0', pos);
  if (end == std::string_view::npos) source.Fail(std::string("ID3v2 ") + frame + " frame: an element ID has no end");
  std::string text(data.substr(pos, end - pos));
  pos = end + 1;
  return text;
}

// The text of a TIT2 frame's data (encoding byte, text).
std::string TextFrameValue(std::string_view data, const ByteSource& source, const std::string& where) {
  if (data.empty()) return {};
  std::string_view text = data.substr(1);
  switch (std::uint8_t(data[0])) {
    case 0: return Latin1Title(text, source, where);
    case 1: return Utf16Title(text, true, source, where);
    case 2: return Utf16Title(text, false, source, where);
    case 3: return Utf8Title(text, source, where);
    default: source.Fail(where + ": unknown text encoding " + std::to_string(std::uint8_t(data[0])));
  }
}

// The TIT2 sub-frame among the sub-frames in `data` from `pos`.
std::string SubFrameTitle(std::string_view data, std::size_t pos, int major, const ByteSource& source,
                          const std::string& where) {
  while (data.size() - pos >= 10 && data[pos] != '\0') {
    std::uint64_t size = major == 4 ? Syncsafe(data, pos + 4) : Be32(data, pos + 4);
    if (size > data.size() - pos - 10) source.Fail(where + ": a sub-frame runs past the end of its frame");
    std::string_view raw = data.substr(pos, static_cast<std::size_t>(10 + size));
    if (raw.substr(0, 4) == "TIT2") {
      std::optional<std::string> value = Id3FrameData(raw, major, source);
      return value ? TextFrameValue(*value, source, where) : std::string();
    }
    pos += static_cast<std::size_t>(10 + size);
  }
  return {};
}

ChapFrame ParseChap(std::string_view data, int major, std::size_t index, const ByteSource& source) {
  ChapFrame chap;
  std::size_t pos = 0;
  chap.id = TerminatedString(data, pos, source, "CHAP");
  if (data.size() - pos < 16) source.Fail("ID3v2 CHAP frame '" + chap.id + "' is truncated");
  chap.chapter.start = SecondsOf(Be32(data, pos), 1000);
  chap.chapter.end = SecondsOf(Be32(data, pos + 4), 1000);
  chap.chapter.title = SubFrameTitle(data, pos + 16, major, source, "ID3v2 CHAP frame " + std::to_string(index + 1));
  return chap;
}

CtocFrame ParseCtoc(std::string_view data, const ByteSource& source) {
  CtocFrame toc;
  std::size_t pos = 0;
  toc.id = TerminatedString(data, pos, source, "CTOC");
  if (data.size() - pos < 2) source.Fail("ID3v2 CTOC frame '" + toc.id + "' is truncated");
  toc.topLevel = (std::uint8_t(data[pos]) & 0x02) != 0;
  const std::size_t count = std::uint8_t(data[pos + 1]);
  pos += 2;
  for (std::size_t i = 0; i < count; ++i) toc.children.push_back(TerminatedString(data, pos, source, "CTOC"));
  return toc;
}

std::string TitleFrame(int major, const std::string& title, const ByteSource& source) {
  bool ascii = true;
  for (char c : title) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string data;
  if (major == 4) data = "\x03" + title;  // UTF-8
  else if (ascii) data = std::string(1, '\0') + title;  // ISO-8859-1
  else data = "\x01" + Utf16WithBom(title);
  return Id3FrameBytes(major, "TIT2", data, source);
}

std::uint32_t Milliseconds(const Rational& t, const ByteSource& source) {
  std::optional<std::int64_t> ms = UnitsOf(t, 1000);
  if (!ms || *ms < 0 || *ms > 0xFFFFFFFFll) source.Fail("a chapter time does not fit an ID3v2 CHAP frame (49 days)");
  return static_cast<std::uint32_t>(*ms);
}

std::string Ctoc(int major, const std::string& id, bool topLevel, const std::vector<std::string>& children,
                 const ByteSource& source) {
  std::string data = id + std::string(1, '\0');
  data += static_cast<char>(topLevel ? 0x03 : 0x01);  // ordered (and top level)
  data += static_cast<char>(children.size());
  for (const auto& child : children) data += child + std::string(1, '\0');
  return Id3FrameBytes(major, "CTOC", data, source);
}

}  // namespace

bool IsId3ChapterFrame(std::string_view raw) {
  return raw.substr(0, 4) == "CHAP" || raw.substr(0, 4) == "CTOC";
}

NativeChapterRead ReadId3Chapters(const ByteSource& source) {
  NativeChapterRead read;
  Id3Tag tag = ParseId3Tag(source);
  if (!tag.present || tag.major < 3 || tag.major > 4) return read;
  std::vector<ChapFrame> chaps;
  std::vector<CtocFrame> tocs;
  for (const auto& frame : tag.frames) {
    if (!IsId3ChapterFrame(frame.raw)) continue;
    std::optional<std::string> data = Id3FrameData(frame.raw, tag.major, source);
    if (!data) continue;  // compressed or encrypted: not read
    if (frame.raw.compare(0, 4, "CHAP") == 0) {
      CheckChapterCount(chaps.size() + 1, source);
      chaps.push_back(ParseChap(*data, tag.major, chaps.size(), source));
    } else {
      tocs.push_back(ParseCtoc(*data, source));
    }
  }
  std::unordered_map<std::string, std::size_t> chapById, tocById;
  for (std::size_t i = 0; i < chaps.size(); ++i) chapById.emplace(chaps[i].id, i);
  for (std::size_t i = 0; i < tocs.size(); ++i) tocById.emplace(tocs[i].id, i);

  std::vector<bool> taken(chaps.size(), false);
  auto take = [&](std::size_t i) {
    if (taken[i]) return;
    taken[i] = true;
    read.chapters.push_back(chaps[i].chapter);
  };
  // The walk of the first top-level table of contents: each CTOC is walked
  // once, so a cycle or a table listed twice costs nothing more.
  auto top = std::find_if(tocs.begin(), tocs.end(), [](const CtocFrame& t) { return t.topLevel; });
  if (top != tocs.end()) {
    std::vector<bool> walked(tocs.size(), false);
    struct Step {
      std::size_t toc, next;
    };
    std::vector<Step> stack{{static_cast<std::size_t>(top - tocs.begin()), 0}};
    walked[stack.back().toc] = true;
    while (!stack.empty()) {
      Step& step = stack.back();
      if (step.next == tocs[step.toc].children.size()) {
        stack.pop_back();
        continue;
      }
      const std::string& child = tocs[step.toc].children[step.next++];
      if (auto c = chapById.find(child); c != chapById.end()) {
        take(c->second);
      } else if (auto t = tocById.find(child); t != tocById.end() && !walked[t->second]) {
        walked[t->second] = true;
        stack.push_back({t->second, 0});
      }
    }
  }
  for (std::size_t i = 0; i < chaps.size(); ++i) take(i);
  NormaliseRead(read.chapters);
  read.placement = ChapterPlacement::kId3;
  return read;
}

std::string Id3ChapterFrames(int major, const std::vector<NativeChapter>& chapters, const ByteSource& source) {
  if (chapters.empty()) return {};
  std::string frames;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    ids.push_back("ch" + std::to_string(i));
    std::string data = ids.back() + std::string(1, '\0');
    data += PutBe32(Milliseconds(chapters[i].start, source));
    data += PutBe32(Milliseconds(chapters[i].end, source));
    data += PutBe32(kNoOffset) + PutBe32(kNoOffset);
    data += TitleFrame(major, chapters[i].title, source);
    frames += Id3FrameBytes(major, "CHAP", data, source);
  }
  if (ids.size() <= kCtocEntries) return Ctoc(major, "toc", true, ids, source) + frames;
  std::vector<std::string> parts;
  std::string children;
  for (std::size_t first = 0; first < ids.size(); first += kCtocEntries) {
    parts.push_back("toc" + std::to_string(parts.size()));
    std::vector<std::string> slice(ids.begin() + static_cast<std::ptrdiff_t>(first),
                                   ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + kCtocEntries)));
    children += Ctoc(major, parts.back(), false, slice, source);
  }
  return Ctoc(major, "toc", true, parts, source) + children + frames;
}

}  // namespace qelmedia::detail
