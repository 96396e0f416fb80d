#include "serialize/RDFSerializer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__)
#define XMPTK_SERIALIZER_NOINLINE __attribute__((noinline))
#define XMPTK_SERIALIZER_INLINE __attribute__((always_inline)) inline
#else
#define XMPTK_SERIALIZER_NOINLINE
#define XMPTK_SERIALIZER_INLINE inline
#endif

namespace xmptk {
namespace {

constexpr const char kPacketHeader[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>";
constexpr const char kToolkitName[] = "qelchrono XMP toolkit 1.0";

// Most pieces of an RDF/XML document are a few bytes long (indentation,
// tags, short values). Pieces the serializer prepares itself (tags,
// indentation, references) are followed by kPad readable bytes, and the
// output always has kPad writable bytes past what has been made room for, so
// such a piece is copied with one or two fixed-size moves instead of a call
// to memcpy; the bytes written past its end are overwritten by what follows
// or cut by the final resize.
constexpr size_t kPad = 64;

// A prepared piece of text, readable kPad bytes past its end.
struct Piece {
  const char* data = nullptr;
  size_t size = 0;
};

XMPTK_SERIALIZER_INLINE char* PutPiece(char* out, const Piece& piece) {
  if (piece.size <= 32) {
    std::memcpy(out, piece.data, 32);
  } else if (piece.size <= kPad) {
    std::memcpy(out, piece.data, kPad);
  } else {
    std::memcpy(out, piece.data, piece.size);
  }
  return out + piece.size;
}

// Copies bytes that are not padded (values, names): overlapping fixed-size
// moves for the short lengths, memcpy beyond 64 bytes. kAtMost64 drops that
// last case where the caller knows it cannot happen.
template <bool kAtMost64>
XMPTK_SERIALIZER_INLINE char* PutUnpadded(char* out, const char* from, size_t n) {
  if (n >= 8 && n <= 16) {
    std::memcpy(out, from, 8);
    std::memcpy(out + n - 8, from + n - 8, 8);
  } else if (n > 16 && n <= 32) {
    std::memcpy(out, from, 16);
    std::memcpy(out + n - 16, from + n - 16, 16);
  } else if (n >= 4 && n < 8) {
    std::memcpy(out, from, 4);
    std::memcpy(out + n - 4, from + n - 4, 4);
  } else if (n > 0 && n < 4) {
    out[0] = from[0];
    out[n / 2] = from[n / 2];
    out[n - 1] = from[n - 1];
  } else if (n > 32 && (kAtMost64 || n <= 64)) {
    std::memcpy(out, from, 32);
    std::memcpy(out + n - 32, from + n - 32, 32);
  } else if (!kAtMost64 && n > 64) {
    std::memcpy(out, from, n);
  }
  return out + n;
}

XMPTK_SERIALIZER_INLINE char* PutExact(char* out, const char* from, size_t n) {
  return PutUnpadded<false>(out, from, n);
}
XMPTK_SERIALIZER_INLINE char* PutShort(char* out, const char* from, size_t n) {
  return PutUnpadded<true>(out, from, n);
}

// Characters written as references: &, <, > everywhere and CR (which a
// reader would otherwise normalize away); in attribute values also ", and
// tab and LF (which attribute normalization would turn into spaces).
struct EscapeTable {
  struct Reference {
    char text[8];  // copied whole: a reference is at most 6 bytes
    uint8_t size;
  };
  bool special[256] = {};
  Reference reference[256] = {};

  explicit EscapeTable(bool forAttribute) {
    Set('&', "&amp;");
    Set('<', "&lt;");
    Set('>', "&gt;");
    Set('\r', "&#xD;");
    if (forAttribute) {
      Set('"', "&quot;");
      Set('\n', "&#xA;");
      Set('\t', "&#x9;");
    }
  }
  // The longest a reference makes one byte.
  static constexpr size_t kGrowth = 6;

 private:
  void Set(unsigned char c, const char* text) {
    special[c] = true;
    const size_t size = std::strlen(text);
    std::memcpy(reference[c].text, text, size);
    reference[c].size = static_cast<uint8_t>(size);
  }
};
const EscapeTable kTextEscapes(false);
const EscapeTable kAttributeEscapes(true);

// The caller's string, written through a cursor into its storage. It grows
// by steps small enough to stay in cache while the string zero-fills them
// and they are written over, so a caller that reuses its string reuses its
// pages, and there is no second copy of the document. A new string is first
// given room for the size the tree expects, so that its storage is
// allocated, and each page faulted, once; past that room (or without the
// means to reserve) it grows geometrically by its own resize.
class Output {
 public:
  explicit Output(const TextSink& sink) : m_sink(sink) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  char* Start(size_t expected) {
    if (m_sink.reserve != nullptr && expected != 0 && expected < SIZE_MAX - kPad - kStep) {
      m_sink.reserve(m_sink.string, expected + kPad + kStep);
    }
    return Grow(0, 0);
  }
  // Makes room for n more bytes at out (and kPad beyond them); returns the
  // cursor, which moves when the storage does.
  XMPTK_SERIALIZER_INLINE char* Room(char* out, size_t n) {
    if (n > static_cast<size_t>(m_limit - out)) return Grow(static_cast<size_t>(out - m_data), n);
    return out;
  }
  // Positions as offsets, which stay valid when the storage moves.
  size_t Offset(const char* out) const { return static_cast<size_t>(out - m_data); }
  char* At(size_t offset) const { return m_data + offset; }
  // Cuts the string to what was written.
  size_t Finish(char* out) {
    const size_t used = static_cast<size_t>(out - m_data);
    m_data = m_sink.resize(m_sink.string, used);
    m_limit = m_data;
    return used;
  }

 private:
  // One small step at a time: the string zero-fills each step with plain
  // vector stores (below the size where memset switches to a string
  // instruction), which the processor overlaps with the writing around
  // them; a large step is a separate pass over memory the writer then
  // waits on. Measured on the 50,000-marker packet: 1 KiB steps 12.0 ms,
  // 2 KiB 12.6, 4 KiB 13.5, 64 KiB 13.7.
  static constexpr size_t kStep = size_t(1) << 10;

  XMPTK_SERIALIZER_NOINLINE char* Grow(size_t used, size_t n) {
    if (n > SIZE_MAX - used - kPad - kStep) throw std::bad_alloc();
    const size_t size = used + std::max(n, kStep) + kPad;
    m_data = m_sink.resize(m_sink.string, size);
    if (m_data == nullptr) throw std::bad_alloc();
    m_limit = m_data + size - kPad;
    return m_data + used;
  }

  TextSink m_sink;
  char* m_data = nullptr;
  char* m_limit = nullptr;  // kPad bytes before the end of the storage
};

// A list of namespaces without repeats, in order of first appearance; a set
// takes over from the linear search once there are many of them.
class NamespaceList {
 public:
  // True when ns is new.
  bool Add(const Namespace* ns) {
    if (ns == m_last) return false;
    m_last = ns;
    if (m_list.size() < kLinearLimit) {
      if (std::find(m_list.begin(), m_list.end(), ns) != m_list.end()) return false;
    } else {
      if (m_seen.empty()) m_seen.insert(m_list.begin(), m_list.end());
      if (!m_seen.insert(ns).second) return false;
    }
    m_list.push_back(ns);
    return true;
  }
  const std::vector<const Namespace*>& List() const { return m_list; }
  bool Contains(const Namespace* ns) const {
    if (m_list.size() <= kLinearLimit) return std::find(m_list.begin(), m_list.end(), ns) != m_list.end();
    return m_seen.count(ns) != 0;
  }

 private:
  static constexpr size_t kLinearLimit = 16;
  const Namespace* m_last = nullptr;
  std::vector<const Namespace*> m_list;
  std::unordered_set<const Namespace*> m_seen;
};

// Which namespaces a schema's rdf:Description declares, and in which
// order: those of the names in its subtree, in order of first appearance in
// a preorder walk that takes children before qualifiers and each list from
// its last entry. rdf and xml are never declared.
class NamespaceWalk {
 public:
  // Stops after budget nodes, or once `target` declared namespaces are found.
  NamespaceWalk(const WellKnown& known, size_t budget, size_t target)
      : m_known(known), m_budget(budget), m_target(target) {}

  // True when the walk saw the whole subtree.
  bool Run(const Node& schema) {
    Note(schema.name->ns);
    for (const Node& prop : schema.children) {
      if (!Visit(prop)) return false;
    }
    return true;
  }
  const NamespaceList& Found() const { return m_found; }

 private:
  bool Visit(const Node& node) {
    if (m_budget == 0 || m_declared == m_target) return false;
    --m_budget;
    if (node.name) Note(node.name->ns);
    for (size_t i = node.children.size(); i-- > 0;) {
      if (!Visit(node.children[i])) return false;
    }
    for (size_t i = node.qualifiers.size(); i-- > 0;) {
      if (!Visit(node.qualifiers[i])) return false;
    }
    return true;
  }
  void Note(const Namespace* ns) {
    if (m_found.Add(ns) && ns != m_known.rdf && ns != m_known.xml) ++m_declared;
  }

  const WellKnown& m_known;
  size_t m_budget;
  size_t m_target;
  size_t m_declared = 0;
  NamespaceList m_found;
};

// The element tags of one name, prepared once per serialization: "<p:name>"
// and "</p:name>" followed by the newline; and, for the indentation the name
// was first written at (a name is almost always written at one depth), the
// lines around its content as single pieces: the indented tags, the start of
// a struct, and the start and end of an array of the kind first met.
struct Tag {
  Piece open;   // without its '>' when attributes follow
  Piece close;
  size_t indentedFor = SIZE_MAX;  // the indentation bytes of the pieces below
  Piece indentedOpen;
  Piece indentedClose;
  Piece structOpen;   // <p:name rdf:parseType="Resource">
  int arrayKind = -1;  // Lines::kArrayOpen + arrayKind is the array's
  Piece arrayOpen;    // <p:name>, then <rdf:Bag> one level deeper
  Piece arrayClose;   // </rdf:Bag> one level deeper, then </p:name>
  // For the first children of a struct or array written with the pieces
  // above: the table slot of the name each had last time (see
  // TagTable::Find). Not moved with the Tag.
  uint32_t* childHints = nullptr;
};
constexpr size_t kChildHints = 16;

// Tags by name, filled as names are met: an open-addressing table keyed by
// the interned name's address. The text of the tags never moves; a Tag
// itself moves when the table grows, which a name met for the first time
// can make it do.
class TagTable {
 public:
  // newline: copied into the closing tags; it must outlive the table.
  explicit TagTable(Piece newline) : m_newline(newline) { m_slots.resize(m_mask + 1); }

  // The tags of name; *first is set when name was not found since the mark
  // last changed. The same names come at the same places again and again
  // (the fields of one struct after another), so the slot in *hint (where
  // the name at this place was last time) is tried before the table is
  // searched, and updated when it missed.
  XMPTK_SERIALIZER_INLINE Tag& Find(const QName* name, bool* first, uint32_t* hint) {
    size_t slot = *hint;
    if (m_slots[slot].name != name) {
      slot = Search(name);
      *hint = static_cast<uint32_t>(slot);
    }
    Slot& s = m_slots[slot];
    *first = s.mark != m_mark;
    if (*first) s.mark = m_mark;
    return s.tag;
  }
  // Prepares the indented tags and the struct start of tag for `indent`
  // bytes taken from indentRun (at least that long), once per tag;
  // resourceOpen: what follows "<p:name" at the start of a struct.
  void PrepareIndented(Tag& tag, const char* indentRun, size_t indent, const Piece& resourceOpen) {
    if (tag.indentedFor != SIZE_MAX) return;
    const Piece name{tag.open.data, tag.open.size - 1};
    tag.indentedOpen = Join({Piece{indentRun, indent}, tag.open});
    tag.indentedClose = Join({Piece{indentRun, indent}, tag.close});
    tag.structOpen = Join({Piece{indentRun, indent}, name, resourceOpen});
    m_hints.push_back(std::unique_ptr<uint32_t[]>(new uint32_t[kChildHints]()));
    tag.childHints = m_hints.back().get();
    tag.indentedFor = indent;
  }
  // Prepares the array start and end of an indented tag for arrays of
  // `kind`, once per tag: openEnd is ">" and the newline, deeper the
  // indentation one level down (from indentRun, at least that long).
  void PrepareArray(Tag& tag, int kind, const char* indentRun, size_t deeper, const Piece& openEnd,
                    const Piece& arrayOpen, const Piece& arrayClose) {
    if (tag.arrayKind != -1) return;
    const Piece name{tag.open.data, tag.open.size - 1};
    tag.arrayOpen = Join({Piece{indentRun, tag.indentedFor}, name, openEnd, Piece{indentRun, deeper}, arrayOpen});
    tag.arrayClose = Join({Piece{indentRun, deeper}, arrayClose, tag.indentedClose});
    tag.arrayKind = kind;
  }
  // Starts a new round of Find's *first answers (one per schema).
  void NewMark() { ++m_mark; }

  // A tag for a fixed element name (rdf:li, rdf:value).
  Tag Make(std::string_view qualified) {
    const size_t openSize = qualified.size() + 2;
    const size_t closeSize = qualified.size() + 3 + m_newline.size;
    char* text = Allocate(openSize + kPad + closeSize + kPad);
    char* open = text;
    open[0] = '<';
    std::memcpy(open + 1, qualified.data(), qualified.size());
    open[openSize - 1] = '>';
    char* close = open + openSize + kPad;
    close[0] = '<';
    close[1] = '/';
    std::memcpy(close + 2, qualified.data(), qualified.size());
    close[qualified.size() + 2] = '>';
    std::memcpy(close + qualified.size() + 3, m_newline.data, m_newline.size);
    Tag tag;
    tag.open = Piece{open, openSize};
    tag.close = Piece{close, closeSize};
    return tag;
  }

 private:
  struct Slot {
    const QName* name = nullptr;
    size_t mark = 0;
    Tag tag;
  };

  // The slot of name, added when it is new. Out of line: the lookup hint
  // almost always hits, and this path would otherwise weigh on the
  // registers and stack of every node's writer.
  XMPTK_SERIALIZER_NOINLINE size_t Search(const QName* name) {
    size_t slot = Hash(name);
    for (;;) {
      const Slot& s = m_slots[slot];
      if (s.name == name) return slot;
      if (s.name == nullptr) {
        Add(slot, name);
        return m_added;
      }
      slot = (slot + 1) & m_mask;
    }
  }

  size_t Hash(const QName* name) const {
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name));
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
  }

  // Adds name at slot (or where it goes after the table doubles); its slot
  // is left in m_added, with a mark that makes the next Find its first.
  void Add(size_t slot, const QName* name) {
    if (2 * (m_count + 1) > m_slots.size()) {
      std::vector<Slot> old(m_slots.size() * 2);
      old.swap(m_slots);
      m_mask = m_slots.size() - 1;
      for (const Slot& s : old) {
        if (s.name == nullptr) continue;
        size_t to = Hash(s.name);
        while (m_slots[to].name != nullptr) to = (to + 1) & m_mask;
        m_slots[to] = s;
      }
      slot = Hash(name);
      while (m_slots[slot].name != nullptr) slot = (slot + 1) & m_mask;
    }
    Slot& s = m_slots[slot];
    s.tag = Make(name->qualified);
    s.name = name;
    s.mark = 0;
    ++m_count;
    m_added = slot;
  }

  char* Allocate(size_t size) {
    m_text.push_back(std::unique_ptr<char[]>(new char[size]()));
    return m_text.back().get();
  }
  // The pieces one after another, as a piece of its own.
  Piece Join(std::initializer_list<Piece> pieces) {
    size_t size = 0;
    for (const Piece& piece : pieces) size += piece.size;
    char* text = Allocate(size + kPad);
    char* at = text;
    for (const Piece& piece : pieces) {
      std::memcpy(at, piece.data, piece.size);
      at += piece.size;
    }
    return Piece{text, size};
  }

  Piece m_newline;
  size_t m_mark = 1;
  std::vector<Slot> m_slots;
  size_t m_count = 0;
  size_t m_mask = 31;      // the slot count less one
  size_t m_added = 0;      // the slot of the last name added
  std::vector<std::unique_ptr<char[]>> m_text;
  std::vector<std::unique_ptr<uint32_t[]>> m_hints;
};

// The prepared pieces made of literal text followed by the newline, in one
// buffer.
class Lines {
 public:
  enum Id {
    kNewline,
    kOpenEnd,
    kResourceOpen,
    kResourceEmpty,
    kURIClose,
    kArrayOpen,  // then by kind: Bag, Seq, Alt
    kArrayClose = kArrayOpen + 3,
    kArrayEmpty = kArrayClose + 3,
    kCount = kArrayEmpty + 3
  };

  explicit Lines(std::string_view newline) {
    static constexpr const char* kText[kCount] = {
        "",           ">",          " rdf:parseType=\"Resource\">", " rdf:parseType=\"Resource\"/>", "\"/>",
        "<rdf:Bag>",  "<rdf:Seq>",                    "<rdf:Alt>",                     "</rdf:Bag>",
        "</rdf:Seq>", "</rdf:Alt>",                   "<rdf:Bag/>",                    "<rdf:Seq/>",
        "<rdf:Alt/>"};
    size_t total = 0;
    for (const char* text : kText) total += std::strlen(text) + newline.size() + kPad;
    m_bytes.reserve(total);
    for (int id = 0; id < kCount; ++id) {
      m_offset[id] = m_bytes.size();
      m_bytes += kText[id];
      m_bytes.append(newline.data(), newline.size());
      m_size[id] = m_bytes.size() - m_offset[id];
      m_bytes.append(kPad, '\0');
    }
  }
  Piece operator[](int id) const { return Piece{m_bytes.data() + m_offset[id], m_size[id]}; }

 private:
  std::string m_bytes;
  size_t m_offset[kCount];
  size_t m_size[kCount];
};

// Values are escaped in chunks of at most this many bytes, with room made
// for each chunk at the longest it can become.
constexpr size_t kEscapeChunk = size_t(1) << 14;

class Writer {
 public:
  Writer(const SerializeOptions& o, const TextSink& out)
      : m_o(o),
        m_format(!(o.options & kXMP_OmitAllFormatting)),
        m_newlineText(m_format ? o.newline : std::string()),
        m_out(out),
        m_known(Known()),
        m_tags(Piece{m_newlineText.data(), m_newlineText.size()}),
        m_li(m_tags.Make("rdf:li")),
        m_rdfValue(m_tags.Make("rdf:value")),
        m_lines(m_newlineText) {
    // Indentation is copied from a prepared run of whole indent units, in
    // pieces of at most that run for deeper levels.
    if (m_format && !m_o.indent.empty()) {
      m_indentRun = m_o.indent;
      while (m_indentRun.size() < 256) m_indentRun += m_indentRun;
    }
    m_indentRunSize = m_indentRun.size();
    m_indentRun.append(kPad, '\0');
    m_indentUnit = m_indentRunSize == 0 ? 0 : m_o.indent.size();
    m_baseLevel = static_cast<size_t>(m_o.baseIndent);
    for (Tag& li : m_liAt) li = m_li;
  }

  void Packet(const XMPMetaImpl& meta) {
    const bool wrapper = !(m_o.options & kXMP_OmitPacketWrapper);
    const bool omitMeta = (m_o.options & kXMP_OmitXMPMetaElement) != 0;
    int level = 0;
    const size_t paddingBytes = wrapper ? (m_o.padding == 0 ? 2048 : m_o.padding) : 0;
    char* out = m_out.Start(meta.ExpectedOutputSize() + paddingBytes);
    if (wrapper) {
      out = Indent(out, 0);
      out = Put(out, kPacketHeader);
      out = Put(out, m_lines[Lines::kNewline]);
    }
    if (!omitMeta) {
      out = Indent(out, 0);
      out = Put(out, "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"");
      out = Put(out, kToolkitName);
      out = Put(out, "\">");
      out = Put(out, m_lines[Lines::kNewline]);
      ++level;
    }
    out = Indent(out, level);
    out = Put(out, "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    out = Put(out, m_lines[Lines::kNewline]);
    if (meta.root.children.empty()) {
      out = Indent(out, level + 1);
      out = Put(out, "<rdf:Description rdf:about=\"");
      out = Escaped(out, meta.about, kAttributeEscapes);
      out = Put(out, m_lines[Lines::kURIClose]);
    }
    for (size_t i = 0; i < meta.root.children.size(); ++i) {
      out = Schema(out, meta, meta.root.children[i], level + 1);
    }
    out = Indent(out, level);
    out = Put(out, "</rdf:RDF>");
    out = Put(out, m_lines[Lines::kNewline]);
    if (!omitMeta) {
      out = Indent(out, 0);
      out = Put(out, "</x:xmpmeta>");
      out = Put(out, m_lines[Lines::kNewline]);
    }
    if (wrapper) {
      XMP_StringLen padding = m_o.padding == 0 ? 2048 : m_o.padding;
      out = m_out.Room(out, padding);
      while (padding > 0) {
        const XMP_StringLen line = std::min<XMP_StringLen>(padding, 100);
        std::memset(out, ' ', line - 1);
        out[line - 1] = '\n';
        out += line;
        padding -= line;
      }
      if (m_o.options & kXMP_ReadOnlyPacket) {
        out = Put(out, "<?xpacket end=\"r\"?>");
      } else {
        out = Put(out, "<?xpacket end=\"w\"?>");
      }
    }
    meta.serializedSize.store(m_out.Finish(out), std::memory_order_relaxed);
  }

 private:
  char* Put(char* out, const Piece& piece) {
    out = m_out.Room(out, piece.size);
    return PutPiece(out, piece);
  }
  char* Put(char* out, std::string_view text) {
    out = m_out.Room(out, text.size());
    return PutExact(out, text.data(), text.size());
  }

  // The namespace declarations precede the properties, but which ones a
  // schema needs is known only from its whole subtree. Rather than walk the
  // tree twice, the declarations are taken from the first nodes of the walk
  // that orders them; the properties are written, noting every namespace
  // they use; only if the two differ (a namespace first used deep in a large
  // schema) does the walk go on until it has found them all, and the
  // declarations written are replaced.
  char* Schema(char* out, const XMPMetaImpl& meta, const Node& schema, int level) {
    constexpr size_t kGuessBudget = size_t(1) << 14;
    out = Indent(out, level);
    out = Put(out, "<rdf:Description rdf:about=\"");
    out = Escaped(out, meta.about, kAttributeEscapes);
    out = Put(out, "\"");
    NamespaceWalk guess(m_known, kGuessBudget, SIZE_MAX);
    const bool complete = guess.Run(schema);
    const size_t declarationsAt = m_out.Offset(out);
    out = Declarations(out, guess.Found().List(), level);
    const size_t bodyAt = m_out.Offset(out);

    m_tags.NewMark();
    m_written = NamespaceList();
    m_written.Add(schema.name->ns);
    for (const Node& prop : schema.children) out = Property(out, prop, level + 1, &m_otherHint);

    if (!complete && !SameDeclarations(guess.Found(), m_written)) {
      NamespaceWalk exact(m_known, SIZE_MAX, DeclaredCount(m_written));
      exact.Run(schema);
      // Written after the body, then moved in front of it.
      const size_t bodyEnd = m_out.Offset(out);
      out = Declarations(out, exact.Found().List(), level);
      const std::string declarations(m_out.At(bodyEnd), m_out.Offset(out) - bodyEnd);
      char* const at = m_out.At(declarationsAt);
      const size_t bodySize = bodyEnd - bodyAt;
      std::memmove(at + declarations.size(), m_out.At(bodyAt), bodySize);
      std::memcpy(at, declarations.data(), declarations.size());
      out = at + declarations.size() + bodySize;
    }
    out = Indent(out, level);
    out = Put(out, "</rdf:Description>");
    return Put(out, m_lines[Lines::kNewline]);
  }

  // The xmlns attributes, then the end of the start tag. Each goes on a
  // line of its own, or after a space without formatting.
  char* Declarations(char* out, const std::vector<const Namespace*>& list, int level) {
    for (const Namespace* ns : list) {
      if (ns == m_known.rdf || ns == m_known.xml) continue;
      if (m_format) {
        out = Put(out, m_lines[Lines::kNewline]);
        out = Indent(out, level + 2);
      } else {
        out = Put(out, " ");
      }
      out = Put(out, "xmlns:");
      out = Put(out, ns->prefix);
      out = Put(out, "=\"");
      out = Escaped(out, ns->uri, kAttributeEscapes);
      out = Put(out, "\"");
    }
    out = Put(out, ">");
    return Put(out, m_lines[Lines::kNewline]);
  }

  size_t DeclaredCount(const NamespaceList& list) const {
    size_t count = 0;
    for (const Namespace* ns : list.List()) count += (ns != m_known.rdf && ns != m_known.xml) ? 1 : 0;
    return count;
  }
  bool SameDeclarations(const NamespaceList& a, const NamespaceList& b) const {
    if (DeclaredCount(a) != DeclaredCount(b)) return false;
    for (const Namespace* ns : b.List()) {
      if (ns != m_known.rdf && ns != m_known.xml && !a.Contains(ns)) return false;
    }
    return true;
  }

  // Notes the namespaces of a subtree that is not written as elements (the
  // children of a simple value, the inside of xml:lang), which the walk
  // that orders the declarations still counts.
  void NoteUnwritten(const Node& node) {
    for (const Node& child : node.children) {
      if (child.name) m_written.Add(child.name->ns);
      NoteUnwritten(child);
    }
    for (const Node& q : node.qualifiers) {
      if (q.name) m_written.Add(q.name->ns);
      NoteUnwritten(q);
    }
  }

  // Element tags of a node: its own name, or rdf:li for an array item,
  // with its indented pieces prepared for `indent` bytes if they are not
  // yet (see Tag). The first time a schema's subtree uses a name, its
  // namespace is noted.
  XMPTK_SERIALIZER_INLINE Tag& TagOf(const Node& n, int level, size_t indent, uint32_t* hint) {
    // rdf:li is written at every depth where arrays nest: one Tag per level.
    Tag* tag = static_cast<size_t>(level) < kLiLevels ? &m_liAt[level] : &m_li;
    if (n.name) {
      bool first = false;
      tag = &m_tags.Find(n.name, &first, hint);
      if (first) m_written.Add(n.name->ns);
    }
    if (tag->indentedFor == SIZE_MAX) PrepareIndented(*tag, indent);
    return *tag;
  }
  // Once per tag, so out of line.
  XMPTK_SERIALIZER_NOINLINE void PrepareArray(Tag& tag, int kind, size_t deeper) {
    m_tags.PrepareArray(tag, kind, m_indentRun.data(), deeper, m_lines[Lines::kOpenEnd],
                        m_lines[Lines::kArrayOpen + kind], m_lines[Lines::kArrayClose + kind]);
  }
  XMPTK_SERIALIZER_NOINLINE void PrepareIndented(Tag& tag, size_t indent) {
    if (indent <= m_indentRunSize) m_tags.PrepareIndented(tag, m_indentRun.data(), indent, m_lines[Lines::kResourceOpen]);
  }
  // Writes the indentation and the start tag, without its '>' when
  // `trim` is 1; room has been made for them.
  XMPTK_SERIALIZER_INLINE char* PutOpen(char* out, const Tag& tag, size_t indent, size_t trim = 0) {
    if (tag.indentedFor == indent) return PutPiece(out, Piece{tag.indentedOpen.data, tag.indentedOpen.size - trim});
    out = PutIndent(out, indent);
    return PutPiece(out, Piece{tag.open.data, tag.open.size - trim});
  }

  // A plain simple value, the most common node: <p:name>value</p:name>
  static bool IsPlain(const Node& node) {
    return (node.options & (kXMP_PropCompositeMask | kXMP_PropValueIsURI)) == 0 && node.qualifiers.empty() &&
           node.children.empty();
  }

  // hint: for the table lookup of the node's name (see TagTable::Find).
  char* Property(char* out, const Node& node, int level, uint32_t* hint) {
    return IsPlain(node) ? Plain(out, node, level, hint) : Composite(out, node, level, hint);
  }

  XMPTK_SERIALIZER_INLINE char* Plain(char* out, const Node& node, int level, uint32_t* hint) {
    const size_t indent = IndentBytes(level);
    const Tag& tag = TagOf(node, level, indent, hint);
    const std::string_view value = node.value;
    if (value.size() > kEscapeChunk || tag.indentedFor != indent) return PlainInGeneral(out, value, tag, indent);
    // One check for room for the whole element.
    out = m_out.Room(out, tag.indentedOpen.size + value.size() * EscapeTable::kGrowth + tag.close.size);
    out = PutPiece(out, tag.indentedOpen);
    out = EscapedInRoom(out, value, kTextEscapes);
    return PutPiece(out, tag.close);
  }
  // The same for a long value, or a tag not prepared for this depth: kept
  // out of line, so that the usual case above needs few registers.
  XMPTK_SERIALIZER_NOINLINE char* PlainInGeneral(char* out, std::string_view value, const Tag& tag, size_t indent) {
    if (value.size() > kEscapeChunk) {
      out = m_out.Room(out, indent + tag.open.size);
      out = PutOpen(out, tag, indent);
      out = Escaped(out, value, kTextEscapes);
      return Put(out, tag.close);
    }
    out = m_out.Room(out, indent + tag.open.size + value.size() * EscapeTable::kGrowth + tag.close.size);
    out = PutOpen(out, tag, indent);
    out = EscapedInRoom(out, value, kTextEscapes);
    return PutPiece(out, tag.close);
  }

  // Any other node: one with qualifiers, a struct, an array or a URI. Kept
  // out of line, so that the loops that write plain values (Properties)
  // stay small.
  XMPTK_SERIALIZER_NOINLINE char* Composite(char* out, const Node& node, int level, uint32_t* hint) {
    // Parsed trees are at most kMaxElementDepth deep and built trees are
    // made one level per call, so recursion depth is bounded by the tree's.
    const size_t indent = IndentBytes(level);
    Tag& tag = TagOf(node, level, indent, hint);
    // The usual struct or array, without qualifiers, at the depth its tag
    // was prepared for: the lines around its content are single pieces.
    if (node.qualifiers.empty() && !node.children.empty() && tag.indentedFor == indent) {
      if (node.IsStruct()) {
        const Piece close = tag.indentedClose;
        out = Put(out, tag.structOpen);
        out = Properties(out, node, level + 1, tag.childHints);
        return Put(out, close);
      }
      if (node.IsArray()) {
        const int kind = ArrayKind(node);
        const size_t deeper = indent + m_indentUnit;
        if (tag.arrayKind == -1 && deeper <= m_indentRunSize) PrepareArray(tag, kind, deeper);
        if (tag.arrayKind == kind) {
          const Piece close = tag.arrayClose;
          out = Put(out, tag.arrayOpen);
          out = Properties(out, node, level + 2, tag.childHints);
          return Put(out, close);
        }
      }
    }
    return CompositeInGeneral(out, node, level, tag);
  }

  // Any composite node.
  XMPTK_SERIALIZER_NOINLINE char* CompositeInGeneral(char* out, const Node& node, int level, const Tag& tableTag) {
    const Tag tag = tableTag;  // a copy: a name met below may make the table move its own
    const size_t indent = IndentBytes(level);
    const Node* lang = nullptr;
    for (const Node& q : node.qualifiers) {
      if (q.name == m_known.xmlLang) {
        lang = &q;
        break;
      }
    }
    const bool generalQualifiers = node.qualifiers.size() > (lang ? 1u : 0u);
    out = m_out.Room(out, indent + tag.open.size);
    out = PutOpen(out, tag, indent, 1);
    if (lang) {
      m_written.Add(lang->name->ns);
      NoteUnwritten(*lang);
      out = Put(out, " xml:lang=\"");
      out = Escaped(out, lang->value, kAttributeEscapes);
      out = Put(out, "\"");
    }
    if (generalQualifiers) {
      // Value with qualifiers: <p rdf:parseType="Resource"><rdf:value>...
      // The node's own content is written as the rdf:value element.
      out = Put(out, m_lines[Lines::kResourceOpen]);
      out = Indent(out, level + 1);
      out = Put(out, Piece{m_rdfValue.open.data, m_rdfValue.open.size - 1});
      out = ContentAfterName(out, node, m_rdfValue, level + 1);
      for (const Node& q : node.qualifiers) {
        if (q.name != m_known.xmlLang) {
          out = Property(out, q, level + 1, &m_otherHint);
        } else if (&q != lang) {
          NoteUnwritten(q);  // a second xml:lang is not written
        }
      }
      return CloseTag(out, tag, level);
    }
    return ContentAfterName(out, node, tag, level);
  }

  // Writes what follows "<name" of a node: its form and content (the
  // qualifiers are handled by the caller).
  char* ContentAfterName(char* out, const Node& node, const Tag& tag, int level) {
    if (node.IsStruct()) {
      if (node.children.empty()) return Put(out, m_lines[Lines::kResourceEmpty]);
      out = Put(out, m_lines[Lines::kResourceOpen]);
      out = Properties(out, node, level + 1, nullptr);
      return CloseTag(out, tag, level);
    }
    if (node.IsArray()) {
      const int kind = ArrayKind(node);
      out = Put(out, ">");
      out = Put(out, m_lines[Lines::kNewline]);
      out = Indent(out, level + 1);
      if (node.children.empty()) {
        out = Put(out, m_lines[Lines::kArrayEmpty + kind]);
      } else {
        out = Put(out, m_lines[Lines::kArrayOpen + kind]);
        out = Properties(out, node, level + 2, nullptr);
        out = Indent(out, level + 1);
        out = Put(out, m_lines[Lines::kArrayClose + kind]);
      }
      return CloseTag(out, tag, level);
    }
    if (!node.children.empty()) NoteUnwritten(node);
    if (node.options & kXMP_PropValueIsURI) {
      out = Put(out, " rdf:resource=\"");
      out = Escaped(out, node.value, kAttributeEscapes);
      return Put(out, m_lines[Lines::kURIClose]);
    }
    out = Put(out, ">");
    out = Escaped(out, node.value, kTextEscapes);
    return Put(out, tag.close);
  }

  // 0, 1, 2: Bag, Seq, Alt.
  static int ArrayKind(const Node& node) {
    return (node.options & kXMP_PropArrayIsAlternate) ? 2 : (node.options & kXMP_PropArrayIsOrdered) ? 1 : 0;
  }

  // The children of a struct or an array.
  // hints: kChildHints lookup hints for the first children, or null.
  char* Properties(char* out, const Node& node, int level, uint32_t* hints) {
    const size_t hinted = hints != nullptr ? std::min(node.children.size(), kChildHints) : 0;
    for (size_t i = 0; i < hinted; ++i) out = Property(out, node.children[i], level, hints + i);
    for (size_t i = hinted; i < node.children.size(); ++i) out = Property(out, node.children[i], level, &m_otherHint);
    return out;
  }

  char* CloseTag(char* out, const Tag& tag, int level) {
    const size_t indent = IndentBytes(level);
    out = m_out.Room(out, indent + tag.close.size);
    if (tag.indentedFor == indent) return PutPiece(out, tag.indentedClose);
    out = PutIndent(out, indent);
    return PutPiece(out, tag.close);
  }

  // Copies the runs between characters that need a reference in one piece.
  // Room is made per chunk for the longest the chunk can become.
  char* Escaped(char* out, std::string_view text, const EscapeTable& table) {
    while (!text.empty()) {
      const std::string_view chunk = text.substr(0, kEscapeChunk);
      out = m_out.Room(out, chunk.size() * EscapeTable::kGrowth);
      out = EscapedInRoom(out, chunk, table);
      text.remove_prefix(chunk.size());
    }
    return out;
  }
  // The same with room made for text.size() * kGrowth bytes. A value of
  // up to 64 bytes is checked whole, its bytes loaded as overlapping pieces
  // that cover it, and copied as those pieces when none of its bytes needs a
  // reference; other values go the long way (EscapedAnyInRoom).
  XMPTK_SERIALIZER_INLINE static char* EscapedInRoom(char* out, std::string_view text, const EscapeTable& table) {
    const size_t n = text.size();
    const char* const data = text.data();
    if (n < 4) {
      if (n == 0) return out;
      const unsigned char first = static_cast<unsigned char>(data[0]);
      const unsigned char middle = static_cast<unsigned char>(data[n / 2]);
      const unsigned char last = static_cast<unsigned char>(data[n - 1]);
      if (!(table.special[first] | table.special[middle] | table.special[last])) {
        out[0] = static_cast<char>(first);
        out[n / 2] = static_cast<char>(middle);
        out[n - 1] = static_cast<char>(last);
        return out + n;
      }
      return EscapedAnyInRoom(out, text, table);
    }
#if defined(__SSE2__)
    if (n >= 16) {
      const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16));
      if (n <= 32) {
        if ((SpecialMask(head, table) | SpecialMask(tail, table)) == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), tail);
          return out + n;
        }
      } else if (n <= 64) {
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16));
        const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 32));
        if ((SpecialMask(head, table) | SpecialMask(second, table) | SpecialMask(third, table) |
             SpecialMask(tail, table)) == 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), head);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 32), third);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n - 16), tail);
          return out + n;
        }
      }
    } else if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, data, 8);
      std::memcpy(&tail, data + n - 8, 8);
      const __m128i block = _mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head));
      if (SpecialMask(block, table) == 0) {
        std::memcpy(out, &head, 8);
        std::memcpy(out + n - 8, &tail, 8);
        return out + n;
      }
    } else if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, data, 4);
      std::memcpy(&tail, data + n - 4, 4);
      const __m128i block = _mm_set_epi32(0, 0, static_cast<int>(tail), static_cast<int>(head));
      if (SpecialMask(block, table) == 0) {
        std::memcpy(out, &head, 4);
        std::memcpy(out + n - 4, &tail, 4);
        return out + n;
      }
    }
#endif
    return EscapedAnyInRoom(out, text, table);
  }
#if defined(__SSE2__)
  // A value of 4 to 64 bytes that has characters needing a reference (an
  // ampersand in a comment, say): the masks of overlapping loads that cover
  // it give the places of those characters, so the runs between them are
  // found without a look-up per byte.
  XMPTK_SERIALIZER_INLINE static char* EscapedShortInRoom(char* out, const char* data, size_t n,
                                                          const EscapeTable& table) {
    uint64_t places = 0;
    if (n >= 16) {
      for (size_t at = 0; at + 16 <= n; at += 16) {
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        places |= static_cast<uint64_t>(SpecialMask(piece, table)) << at;
      }
      const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + n - 16));
      places |= static_cast<uint64_t>(SpecialMask(tail, table)) << (n - 16);
    } else if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, data, 8);
      std::memcpy(&tail, data + n - 8, 8);
      const unsigned mask = SpecialMask(_mm_set_epi64x(static_cast<long long>(tail), static_cast<long long>(head)), table);
      places = (mask & 0xFFu) | (static_cast<uint64_t>(mask >> 8) << (n - 8));
    } else {
      uint32_t head, tail;
      std::memcpy(&head, data, 4);
      std::memcpy(&tail, data + n - 4, 4);
      const unsigned mask = SpecialMask(_mm_set_epi32(0, 0, static_cast<int>(tail), static_cast<int>(head)), table);
      places = (mask & 0xFu) | (static_cast<uint64_t>((mask >> 4) & 0xFu) << (n - 4));
    }
    size_t from = 0;
    while (places != 0) {
      const size_t at = static_cast<size_t>(__builtin_ctzll(places));
      places &= places - 1;
      out = PutShort(out, data + from, at - from);
      const EscapeTable::Reference& ref = table.reference[static_cast<unsigned char>(data[at])];
      std::memcpy(out, ref.text, sizeof ref.text);
      out += ref.size;
      from = at + 1;
    }
    return PutShort(out, data + from, n - from);
  }
#endif
  // Any value: one of 16 bytes or more is first checked 16 bytes at a time
  // (the last block overlapping the one before it), and copied whole when
  // none of its bytes needs a reference; then the runs between references.
  XMPTK_SERIALIZER_NOINLINE static char* EscapedAnyInRoom(char* out, std::string_view text, const EscapeTable& table) {
#if defined(__SSE2__)
    if (text.size() >= 4 && text.size() <= 64) return EscapedShortInRoom(out, text.data(), text.size(), table);
    if (text.size() >= 16) {
      const size_t clean = CleanPrefix(text, table);
      out = PutExact(out, text.data(), clean);
      if (clean == text.size()) return out;
      text.remove_prefix(clean);
    }
#endif
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool* const special = table.special;
    while (p < end) {
      const char* run = p;
      while (end - p >= 4 && !(special[static_cast<unsigned char>(p[0])] | special[static_cast<unsigned char>(p[1])] |
                               special[static_cast<unsigned char>(p[2])] | special[static_cast<unsigned char>(p[3])])) {
        p += 4;
      }
      while (p < end && !special[static_cast<unsigned char>(*p)]) ++p;
      out = PutExact(out, run, static_cast<size_t>(p - run));
      if (p == end) break;
      const EscapeTable::Reference& ref = table.reference[static_cast<unsigned char>(*p)];
      std::memcpy(out, ref.text, sizeof ref.text);
      out += ref.size;
      ++p;
    }
    return out;
  }

#if defined(__SSE2__)
  // One bit per byte of block that needs a reference (NUL never does).
  static unsigned SpecialMask(__m128i block, const EscapeTable& table) {
    __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('&')), _mm_cmpeq_epi8(block, _mm_set1_epi8('<'))),
        _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('>')), _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'))));
    // Compared by address rather than by the flag, so that where the
    // table is known where this is inlined, the branch folds away.
    if (&table == &kAttributeEscapes) {
      hits = _mm_or_si128(hits, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')),
                                                          _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))),
                                             _mm_cmpeq_epi8(block, _mm_set1_epi8('\t'))));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
  }
  // How many bytes text (16 or more) starts with that need no reference.
  static size_t CleanPrefix(std::string_view text, const EscapeTable& table) {
    const char* const data = text.data();
    for (size_t at = 0;;) {
      const bool last = at + 16 >= text.size();
      if (last) at = text.size() - 16;
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      const unsigned mask = SpecialMask(block, table);
      // An overlapping last block finds nothing before `at` that the block
      // before it had not already cleared.
      if (mask != 0) return at + static_cast<size_t>(__builtin_ctz(mask));
      if (last) return text.size();
      at += 16;
    }
  }
#endif

  size_t IndentBytes(int level) const { return (static_cast<size_t>(level) + m_baseLevel) * m_indentUnit; }
  // Writes indentation that room has been made for.
  char* PutIndent(char* out, size_t bytes) {
    while (bytes > m_indentRunSize) {
      std::memcpy(out, m_indentRun.data(), m_indentRunSize);
      out += m_indentRunSize;
      bytes -= m_indentRunSize;
    }
    return PutPiece(out, Piece{m_indentRun.data(), bytes});
  }
  char* Indent(char* out, int level) {
    const size_t bytes = IndentBytes(level);
    out = m_out.Room(out, bytes);
    return PutIndent(out, bytes);
  }

  const SerializeOptions& m_o;
  const bool m_format;
  const std::string m_newlineText;  // empty without formatting
  Output m_out;
  const WellKnown& m_known;
  TagTable m_tags;
  Tag m_li;
  static constexpr size_t kLiLevels = 32;
  Tag m_liAt[kLiLevels];  // m_li, prepared per level
  const Tag m_rdfValue;
  const Lines m_lines;
  std::string m_indentRun;  // whole indent units, then kPad bytes
  size_t m_indentRunSize = 0;
  size_t m_indentUnit = 0;  // bytes per level; 0 when nothing is indented
  size_t m_baseLevel = 0;
  NamespaceList m_written;  // the namespaces the current schema's elements use
  uint32_t m_otherHint = 0;  // the lookup hint of names without one of their own
};

}  // namespace

void SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options, const TextSink& out) {
  try {
    Writer writer(options, out);
    writer.Packet(meta);
  } catch (...) {
    out.resize(out.string, 0);  // no half document
    throw;
  }
}

std::string SerializeRDF(const XMPMetaImpl& meta, const SerializeOptions& options) {
  std::string text;
  SerializeRDF(meta, options,
               TextSink{&text,
                        [](void* string, size_t size) {
                          std::string& s = *static_cast<std::string*>(string);
                          s.resize(size);
                          return &s[0];
                        },
                        [](void* string, size_t capacity) {
                          try {
                            static_cast<std::string*>(string)->reserve(capacity);
                          } catch (const std::exception&) {  // a hint only
                          }
                        }});
  return text;
}

}  // namespace xmptk
