#include "parse/InSituXML.h"

#include <pugixml.hpp>
#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/LargePages.h"
#include "parse/DocumentPages.h"


namespace xmptk {
namespace {

// Packets from this size on have their pugixml nodes in blocks of their own.
// Below it the heap serves them as well: what one read frees, the next one
// reuses without faults, and a huge page of blocks of their own would be a
// large part of the read's memory.
constexpr size_t kOwnPagesFrom = size_t(4) << 20;

constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXMLNSNamespace = "http://www.w3.org/2000/xmlns/";

// Copies the packet to out, checking on the way that it is valid UTF-8 and
// holds no comment, CDATA section, DOCTYPE, "]]>", control character (NUL
// among them) or U+FFFE / U+FFFF: the bytes pugixml reads here without
// checking them as expat does. False (the copy left unfinished) when it
// does not. One pass, sixteen bytes at a time where the processor allows,
// and flagged bytes looked at closely. References are checked where they
// are decoded.
bool CopyPlainBytes(std::string_view packet, char* out) {
  static const std::array<unsigned char, 256> kFlagged = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 1;
    table['\t'] = table['\n'] = table['\r'] = 0;
    table['!'] = table[']'] = 1;
    for (int c = 0x80; c < 0x100; ++c) table[c] = 1;
    return table;
  }();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(packet.data());
  const size_t n = packet.size();
  size_t checkedTo = 0;  // the non-ASCII stretches before this are checked
  const auto plainAt = [&](size_t i) {
    if (p[i] >= 0x80) {
      if (i < checkedTo) return true;
      // A stretch of non-ASCII bytes ends where every sequence in it ends:
      // it is checked on its own.
      size_t end = i;
      for (; end < n && p[end] >= 0x80; ++end) {
        if (p[end] == 0xEF && end + 2 < n && p[end + 1] == 0xBF && (p[end + 2] == 0xBE || p[end + 2] == 0xBF)) {
          return false;
        }
      }
      checkedTo = end;
      return utf8::find_invalid(p + i, p + end) == p + end;
    }
    switch (p[i]) {
      case '!':
        return !(i > 0 && p[i - 1] == '<');
      case ']':
        return !(i + 2 < n && p[i + 1] == ']' && p[i + 2] == '>');
      default:  // control characters
        return false;
    }
  };
  size_t i = 0;
#ifdef __SSE2__
  const __m128i bang = _mm_set1_epi8('!'), bracket = _mm_set1_epi8(']');
  const __m128i control = _mm_set1_epi8(0x1F), tab = _mm_set1_epi8('\t'), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(bytes, control), bytes);
    const __m128i isSpace = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, lf)),
                                         _mm_cmpeq_epi8(bytes, cr));
    const __m128i flagged =
        _mm_or_si128(_mm_andnot_si128(isSpace, isControl),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, bang), _mm_cmpeq_epi8(bytes, bracket)));
    // Non-ASCII bytes by their high bit.
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(flagged) | _mm_movemask_epi8(bytes));
    while (mask != 0) {
      if (!plainAt(i + static_cast<size_t>(__builtin_ctz(mask)))) return false;
      mask &= mask - 1;
    }
  }
#endif
  for (; i < n; ++i) {
    out[i] = static_cast<char>(p[i]);
    if (kFlagged[p[i]] != 0 && !plainAt(i)) return false;
  }
  return true;
}

// A character XML allows (the code point of a character reference).
bool IsXMLChar(unsigned long c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Zero bytes after the working copy's terminating NUL, so that a text or
// name in it may be read a word or sixteen bytes at a time past its own end.
constexpr size_t kCopyPadding = 64;

// The length of a non-empty NUL-terminated text of the working copy up to
// its first '&' (or '<' too, in an attribute value), or its whole length.
size_t PlainPrefix(const char* text, bool attribute) {
#ifdef __SSE2__
  // Sixteen bytes at a time: a text's last block may reach into the bytes
  // after it, all inside the copy and its padding.
  const __m128i zero = _mm_setzero_si128(), amp = _mm_set1_epi8('&');
  const __m128i lt = attribute ? _mm_set1_epi8('<') : amp;
  for (size_t i = 0;; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(bytes, zero),
                                     _mm_or_si128(_mm_cmpeq_epi8(bytes, amp), _mm_cmpeq_epi8(bytes, lt)));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#else
  return std::strcspn(text, attribute ? "<&" : "&");
#endif
}

// Whether the NUL-terminated names a (of size bytes) and b of the working
// copy are the same: a word at a time where the bytes after them are sure
// to lie inside the copy's padding.
bool SameName(const char* a, const char* b, size_t size) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (size + 8 < kCopyPadding) {
    const size_t n = size + 1;  // with a's NUL
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t wa, wb;
      std::memcpy(&wa, a + i, 8);
      std::memcpy(&wb, b + i, 8);
      if (wa != wb) return false;
    }
    if (i == n) return true;
    uint64_t wa, wb;
    std::memcpy(&wa, a + i, 8);
    std::memcpy(&wb, b + i, 8);
    return ((wa ^ wb) & ((uint64_t(1) << ((n - i) * 8)) - 1)) == 0;
  }
#endif
  return std::strncmp(a, b, size + 1) == 0;
}

// Replaces the references of a NUL-terminated text in place (the decoded
// form is never longer) and gives its new length; false for a reference
// other than the five predefined entities and well-formed character
// references to characters XML allows, and, in an attribute value, for a
// literal '<' (which pugixml takes and expat refuses).
bool DecodeText(char* text, bool attribute, size_t* length) {
  if (*text == 0) {  // perhaps pugixml's own empty text, outside the copy
    *length = 0;
    return true;
  }
  const size_t plain = PlainPrefix(text, attribute);
  if (text[plain] == 0) {
    *length = plain;
    return true;
  }
  char* out = text + plain;
  const char* in = out;
  while (*in != 0) {
    if (*in != '&') {
      if (*in == '<') return false;  // only found in attribute values
      *out++ = *in++;
      continue;
    }
    const char* end = std::strchr(in, ';');
    if (end == nullptr) return false;
    const std::string_view name(in + 1, static_cast<size_t>(end - in - 1));
    if (name == "amp") {
      *out++ = '&';
    } else if (name == "lt") {
      *out++ = '<';
    } else if (name == "gt") {
      *out++ = '>';
    } else if (name == "quot") {
      *out++ = '"';
    } else if (name == "apos") {
      *out++ = '\'';
    } else {
      if (name.size() < 2 || name[0] != '#') return false;
      const bool hex = name[1] == 'x';
      const std::string_view digits = name.substr(hex ? 2 : 1);
      if (digits.empty() || digits.size() > 8) return false;
      unsigned long code = 0;
      for (char d : digits) {
        unsigned value;
        if (d >= '0' && d <= '9') {
          value = static_cast<unsigned>(d - '0');
        } else if (hex && d >= 'a' && d <= 'f') {
          value = static_cast<unsigned>(d - 'a' + 10);
        } else if (hex && d >= 'A' && d <= 'F') {
          value = static_cast<unsigned>(d - 'A' + 10);
        } else {
          return false;
        }
        code = code * (hex ? 16 : 10) + value;
      }
      if (!IsXMLChar(code)) return false;
      // UTF-8
      if (code < 0x80) {
        *out++ = static_cast<char>(code);
      } else if (code < 0x800) {
        *out++ = static_cast<char>(0xC0 | (code >> 6));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (code >> 12));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      } else {
        *out++ = static_cast<char>(0xF0 | (code >> 18));
        *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (code & 0x3F));
      }
    }
    in = end + 1;
  }
  *out = 0;
  *length = static_cast<size_t>(out - text);
  return true;
}

// Classes of the bytes of ASCII names.
constexpr unsigned char kNameStart = 1;
constexpr unsigned char kNameChar = 2;
const std::array<unsigned char, 256> kNameClass = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kNameStart | kNameChar;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kNameStart | kNameChar;
  table['_'] = kNameStart | kNameChar;
  for (int c = '0'; c <= '9'; ++c) table[c] = kNameChar;
  table['.'] = table['-'] = kNameChar;
  return table;
}();

bool IsNameStart(char c) { return (kNameClass[static_cast<unsigned char>(c)] & kNameStart) != 0; }

// An ASCII NCName.
bool IsPlainNCName(std::string_view s) {
  if (s.empty() || !IsNameStart(s[0])) return false;
  return std::all_of(s.begin() + 1, s.end(),
                     [](char c) { return (kNameClass[static_cast<unsigned char>(c)] & kNameChar) != 0; });
}

// A name as written, split at its colon.
struct WrittenName {
  std::string_view qualified, prefix, local;
};

// Splits a NUL-terminated ASCII "prefix:local" or "local" in one pass;
// false for anything else.
bool SplitQName(const char* name, WrittenName* out) {
  if (!IsNameStart(*name)) return false;
  const char* colon = nullptr;
  const char* p = name + 1;
  for (;; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if ((kNameClass[c] & kNameChar) != 0) continue;
    if (c == ':' && colon == nullptr && IsNameStart(p[1])) {
      colon = p++;
      continue;
    }
    break;
  }
  if (*p != 0) return false;
  out->qualified = std::string_view(name, static_cast<size_t>(p - name));
  if (colon == nullptr) {
    out->prefix = std::string_view();
    out->local = out->qualified;
  } else {
    out->prefix = std::string_view(name, static_cast<size_t>(colon - name));
    out->local = std::string_view(colon + 1, static_cast<size_t>(p - colon - 1));
  }
  return true;
}

bool IsWhitespace(const char* s) {
  for (; *s != 0; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// A processing instruction expat takes: an ASCII NCName target other than
// "xml" in any case (pugixml has checked the space after the target).
bool PlainPI(const pugi::xml_node& pi) {
  const std::string_view target = pi.name();
  if (!IsPlainNCName(target)) return false;
  return !(target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l');
}

// Whether a pugixml handle (node or attribute) refers to something: read
// from the handle itself, whose one member is the pointer pugixml's header
// declares, rather than through a call into pugixml for every node.
template <class Handle>
const void* Target(const Handle& handle) {
  static_assert(std::is_trivially_copyable<Handle>::value && sizeof(Handle) == sizeof(void*),
                "a pugixml handle is one pointer");
  const void* pointer = nullptr;
  std::memcpy(&pointer, &handle, sizeof pointer);
  return pointer;
}
template <class Handle>
bool Refers(const Handle& handle) {
  return Target(handle) != nullptr;
}

// Namespace scoping as the namespace-aware expat applies it, for the plain
// declarations this reader takes: a stack of URIs per prefix ("" for the
// default namespace), with the prefixes each open element declared.
class Scopes {
 public:
  void Open() { m_marks.push_back(m_declared.size()); }
  void Declare(std::string_view prefix, std::string_view uri) {
    m_bound[prefix].push_back(uri);
    m_declared.emplace_back(prefix, uri);
    ++m_epoch;
  }
  void Close() {
    const size_t mark = m_marks.back();
    m_marks.pop_back();
    if (m_declared.size() > mark) ++m_epoch;
    while (m_declared.size() > mark) {
      m_bound[m_declared.back().first].pop_back();
      m_declared.pop_back();
    }
  }
  // Changes whenever a binding may have: a name resolved in the same epoch
  // resolves the same way.
  uint64_t Epoch() const { return m_epoch; }
  // The texts in [from, to) (a piece of the packet about to be freed) are
  // moved to store, each declaration once.
  void KeepOutside(const char* from, const char* to, std::deque<std::string>* store) {
    const auto inside = [from, to](std::string_view text) {
      return !text.empty() && text.data() >= from && text.data() < to;
    };
    for (auto& declared : m_declared) {
      for (std::string_view* text : {&declared.first, &declared.second}) {
        if (inside(*text)) *text = store->emplace_back(*text);
      }
    }
    m_bound.clear();
    for (const auto& declared : m_declared) m_bound[declared.first].push_back(declared.second);
    ++m_epoch;
  }
  // The URI bound to prefix; false when unbound. An empty URI for the
  // default namespace means "no namespace".
  bool Find(std::string_view prefix, std::string_view* uri) const {
    if (prefix == "xml") {
      *uri = kXMLNamespace;
      return true;
    }
    if (m_declared.size() <= kScanLimit) {  // the usual few declarations: no hashing
      for (size_t i = m_declared.size(); i-- > 0;) {
        if (m_declared[i].first == prefix) {
          *uri = m_declared[i].second;
          return true;
        }
      }
      *uri = std::string_view();
      return prefix.empty();
    }
    auto it = m_bound.find(prefix);
    if (it == m_bound.end() || it->second.empty()) {
      *uri = std::string_view();
      return prefix.empty();
    }
    *uri = it->second.back();
    return true;
  }

 private:
  static constexpr size_t kScanLimit = 16;
  std::unordered_map<std::string_view, std::vector<std::string_view>> m_bound;
  std::vector<std::pair<std::string_view, std::string_view>> m_declared;  // prefix, URI
  std::vector<size_t> m_marks;
  uint64_t m_epoch = 0;
};

// What a name as written resolved to, and under which binding of its prefix
// (the declaration's text itself: the same pointer is the same declaration).
struct CachedName {
  const QName* name = nullptr;
  const char* uri = nullptr;
  size_t uriSize = 0;
  uint64_t epoch = 0;
};

// Names as written, seen in this packet: an open-addressing table over views
// into the packet's copy, hashed a word at a time.
class NameCache {
 public:
  NameCache() : m_slots(256) {}

  // The entry of a name (a new entry has a null name).
  CachedName& Find(std::string_view written) {
    if ((m_used + 1) * 2 > m_slots.size()) Grow();
    const uint64_t hash = Hash(written);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
      Slot& slot = m_slots[i];
      if (slot.key == nullptr) {
        slot.key = written.data();
        slot.size = written.size();
        slot.hash = hash;
        ++m_used;
        return slot.entry;
      }
      if (slot.hash == hash && slot.size == written.size() && std::memcmp(slot.key, written.data(), slot.size) == 0) {
        return slot.entry;
      }
    }
  }

 private:
  struct Slot {
    const char* key = nullptr;
    size_t size = 0;
    uint64_t hash = 0;
    CachedName entry;
  };
  static uint64_t Hash(std::string_view s) {
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ s.size();
    size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
      hash ^= hash >> 32;
    }
    uint64_t last = 0;
    std::memcpy(&last, s.data() + i, s.size() - i);
    hash = (hash ^ last) * 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 29);
  }
  void Grow() {
    std::vector<Slot> old(m_slots.size() * 2);
    old.swap(m_slots);
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
      if (slot.key == nullptr) continue;
      size_t i = static_cast<size_t>(slot.hash) & mask;
      while (m_slots[i].key != nullptr) i = (i + 1) & mask;
      m_slots[i] = slot;
    }
  }
  std::vector<Slot> m_slots;  // a power of two
  size_t m_used = 0;
};

class InSituReader {
 public:
  explicit InSituReader(XMLEventSink& sink) : m_sink(sink) {}

  // False when the element tree needs expat's reading.
  bool Walk(const pugi::xml_node& root) {
    if (!Enter(root) || !EmbeddedText(root)) return false;
    m_open.assign(1, root);
    return WalkFrom(root.first_child(), pugi::xml_node());
  }

  // Reading in pieces: the elements still open, the root first (to be
  // written again at the start of the next piece).
  const std::vector<pugi::xml_node>& Open() const { return m_open; }
  // Walks the first piece from its root element to its end mark `until`
  // (see WalkPiece).
  bool WalkFirst(const pugi::xml_node& root, const pugi::xml_node& until,
                 const std::vector<pugi::xml_node>& openAtEnd) {
    m_openAtEnd = &openAtEnd;
    if (!Enter(root) || !EmbeddedText(root)) return false;
    m_open.assign(1, root);
    return WalkFrom(root.first_child(), until);
  }
  // Walks a piece to its end mark `until` (null for the last piece): true
  // with Open() the elements still open there, or once the root element
  // has ended (Open() empty). `open` are the stand-ins the piece's document
  // starts with for the elements open before it; openAtEnd the ancestors of
  // the mark, the root first.
  bool WalkPiece(const std::vector<pugi::xml_node>& open, const pugi::xml_node& until,
                 const std::vector<pugi::xml_node>& openAtEnd) {
    m_openAtEnd = &openAtEnd;
    m_open = open;
    return WalkFrom(m_open.back().first_child(), until);
  }
  // The piece's working copy [from, to) is about to be freed: what is kept
  // of it moves elsewhere, and the caches keyed by its texts are emptied.
  void EndPiece(const char* from, const char* to) {
    m_scopes.KeepOutside(from, to, &m_keptTexts);
    m_names = NameCache();
    m_recentElements.clear();
    m_recentAttributeNames.clear();
    m_sink.KeepTexts();
  }

 private:
  bool WalkFrom(pugi::xml_node next, const pugi::xml_node& until) {
    for (;;) {
      if (m_sink.Failed()) return true;
      if (Refers(next)) {
        if (Target(next) == Target(until)) return true;
        switch (next.type()) {
          case pugi::node_element:
            if (!Enter(next) || !EmbeddedText(next)) return false;
            m_open.push_back(next);
            next = next.first_child();
            continue;
          case pugi::node_pcdata:
            if (!HandText(const_cast<char*>(next.value()))) return false;  // in our own buffer
            break;
          default:
            // A processing instruction inside the root element: the white
            // space around it, which pugixml drops here, would count.
            return false;
        }
        next = next.next_sibling();
        continue;
      }
      m_sink.EndElement();
      m_scopes.Close();
      m_siblings.pop_back();
      const pugi::xml_node closed = m_open.back();
      m_open.pop_back();
      if (m_open.empty()) return true;
      next = closed.next_sibling();
    }
  }

  bool HandText(char* text) {
    size_t length = 0;
    if (!DecodeText(text, false, &length)) return false;
    m_sink.Text(text, length);
    return true;
  }
  // The text an element starts with, which pugixml keeps in the element
  // itself (parse_embed_pcdata).
  bool EmbeddedText(const pugi::xml_node& element) {
    char* text = const_cast<char*>(element.value());  // in our own buffer
    return *text == 0 || m_sink.Failed() || HandText(text);
  }

  // The name last seen at one place of the element structure (depth, and
  // index among siblings or attributes), checked and split: packets repeat
  // their structure, so most names are found here without hashing.
  struct RecentName {
    const char* text = nullptr;  // NUL-terminated, in the packet's copy
    size_t size = 0;
    size_t localOffset = 0;  // 0 without prefix, else the prefix's size + 1
    const QName* name = nullptr;
    uint64_t epoch = ~uint64_t(0);  // of the resolution; none yet
  };
  static constexpr size_t kRecentSlots = 8;
  // The slot of a place; the last one of a depth is shared by every index
  // from it on. A depth's slots are made together, so that a slot stays in
  // place while its element is entered.
  static RecentName& Recent(std::vector<RecentName>* table, size_t depth, size_t index) {
    if ((depth + 1) * kRecentSlots > table->size()) table->resize((depth + 1) * kRecentSlots);
    return (*table)[depth * kRecentSlots + std::min(index, kRecentSlots - 1)];
  }
  // Splits raw, from recent when it holds the same name (then *known).
  static bool SplitRecent(const char* raw, RecentName& recent, WrittenName* out, bool* known) {
    *known = recent.text != nullptr && SameName(recent.text, raw, recent.size);
    if (*known) {
      out->qualified = std::string_view(raw, recent.size);
      out->prefix = recent.localOffset == 0 ? std::string_view() : std::string_view(raw, recent.localOffset - 1);
      out->local = out->qualified.substr(recent.localOffset);
      return true;
    }
    if (!SplitQName(raw, out)) return false;
    recent.text = raw;
    recent.size = out->qualified.size();
    recent.localOffset = out->prefix.empty() ? 0 : out->prefix.size() + 1;
    recent.epoch = ~uint64_t(0);
    return true;
  }
  // Resolve, answered by recent while no binding changed.
  bool ResolveRecent(const WrittenName& written, RecentName& recent, const QName** out) {
    if (recent.epoch == m_scopes.Epoch()) {
      *out = recent.name;
      return true;
    }
    if (!Resolve(written, out)) return false;
    recent.name = *out;
    recent.epoch = m_scopes.Epoch();
    return true;
  }

  bool Enter(const pugi::xml_node& element) {
    const size_t depth = m_siblings.size();
    const size_t index = depth == 0 ? 0 : m_siblings.back()++;
    m_siblings.push_back(0);
    RecentName& recentElement = Recent(&m_recentElements, depth, index);
    WrittenName elementName;
    bool known = false;
    if (!SplitRecent(element.name(), recentElement, &elementName, &known)) return false;
    if (elementName.prefix == "xmlns" || (elementName.prefix.empty() && elementName.local == "xmlns")) return false;
    m_scopes.Open();
    m_attributes.clear();
    m_written.clear();
    m_recentAttributes.clear();
    m_declarations.clear();
    size_t attributeIndex = 0;
    for (pugi::xml_attribute a = element.first_attribute(); Refers(a); a = a.next_attribute(), ++attributeIndex) {
      WrittenName name;
      // The shared last slot would mix attributes of one element: those
      // from it on go without.
      RecentName* recent = attributeIndex + 1 < kRecentSlots ? &Recent(&m_recentAttributeNames, depth, attributeIndex)
                                                               : nullptr;
      if (recent != nullptr ? !SplitRecent(a.name(), *recent, &name, &known) : !SplitQName(a.name(), &name)) {
        return false;
      }
      char* value = const_cast<char*>(a.value());  // in our own buffer
      size_t length = 0;
      if (!DecodeText(value, true, &length)) return false;
      const bool defaultDeclaration = name.prefix.empty() && name.local == "xmlns";
      if (name.prefix == "xmlns" || defaultDeclaration) {
        // Plain declarations only: the reserved prefixes and namespaces, and
        // an empty URI for a prefix, are left to expat.
        const std::string_view declared = defaultDeclaration ? std::string_view() : name.local;
        const std::string_view uri(value, length);
        if (declared == "xml" || declared == "xmlns") return false;
        if (uri == kXMLNamespace || uri == kXMLNSNamespace) return false;
        if (!defaultDeclaration && uri.empty()) return false;
        m_scopes.Declare(declared, uri);
        m_declarations.push_back(name.qualified);
        continue;
      }
      m_written.push_back(name);
      m_recentAttributes.push_back(recent);
      m_attributes.push_back(XMLAttribute{nullptr, name.local, value, length});
    }
    for (const WrittenName& name : m_written) m_declarations.push_back(name.qualified);
    if (!AllDifferent(&m_declarations)) return false;

    const QName* name = nullptr;
    if (!ResolveRecent(elementName, recentElement, &name)) return false;
    const bool resolved = m_sink.WantsAttributeNames();
    if (resolved) {
      for (size_t i = 0; i < m_attributes.size(); ++i) {
        // Unprefixed attributes are in no namespace.
        if (m_written[i].prefix.empty()) continue;
        RecentName* recent = m_recentAttributes[i];
        if (recent != nullptr ? !ResolveRecent(m_written[i], *recent, &m_attributes[i].name)
                              : !Resolve(m_written[i], &m_attributes[i].name)) {
          return false;
        }
      }
    }
    // Unresolved names have their prefixes checked there.
    if ((!resolved || m_written.size() > 1) && !DistinctExpanded()) return false;
    // An element still open where the piece ends (at its depth in the
    // piece's document, the same as in the packet) has more children than
    // the piece holds.
    const bool counted = m_openAtEnd == nullptr || depth >= m_openAtEnd->size() ||
                         Target((*m_openAtEnd)[depth]) != Target(element);
    m_sink.StartElement(name, m_attributes.data(), m_attributes.size(),
                        counted ? ChildElements(CountChildElements, &element) : ChildElements());
    return true;
  }

  static size_t CountChildElements(const void* element) {
    size_t count = 0;
    for (pugi::xml_node child = static_cast<const pugi::xml_node*>(element)->first_child(); Refers(child);
         child = child.next_sibling()) {
      if (child.type() == pugi::node_element) ++count;
    }
    return count;
  }

  // The interned name of a name as written in the current scope: null when
  // it is in no namespace; false when its prefix is unbound.
  bool Resolve(const WrittenName& written, const QName** out) {
    CachedName& cached = m_names.Find(written.qualified);
    if (cached.name != nullptr && cached.epoch == m_scopes.Epoch()) {
      *out = cached.name;
      return true;
    }
    std::string_view uri;
    if (!m_scopes.Find(written.prefix, &uri)) return false;
    if (uri.empty()) {
      *out = nullptr;
      return true;
    }
    if (cached.name == nullptr || cached.uri != uri.data() || cached.uriSize != uri.size()) {
      cached.name = m_sink.Intern(uri, written.prefix, written.local);
      if (cached.name == nullptr) return false;
      cached.uri = uri.data();
      cached.uriSize = uri.size();
    }
    cached.epoch = m_scopes.Epoch();
    *out = cached.name;
    return true;
  }

  // Every attribute prefix bound, and no two attributes with one namespace
  // and local name (whatever their prefixes), the namespaces compared as
  // texts.
  bool DistinctExpanded() {
    m_expanded.clear();
    for (const WrittenName& written : m_written) {
      if (written.prefix.empty()) continue;
      std::string_view uri;
      if (!m_scopes.Find(written.prefix, &uri)) return false;
      m_expanded.emplace_back(uri, written.local);
    }
    if (m_expanded.size() < 2) return true;
    std::sort(m_expanded.begin(), m_expanded.end());
    return std::adjacent_find(m_expanded.begin(), m_expanded.end()) == m_expanded.end();
  }
  static bool AllDifferent(std::vector<std::string_view>* names) {
    if (names->size() < 2) return true;
    if (names->size() <= 8) {
      for (size_t i = 0; i < names->size(); ++i)
        for (size_t j = i + 1; j < names->size(); ++j)
          if ((*names)[i] == (*names)[j]) return false;
      return true;
    }
    std::sort(names->begin(), names->end());
    return std::adjacent_find(names->begin(), names->end()) == names->end();
  }

  XMLEventSink& m_sink;
  Scopes m_scopes;
  std::vector<XMLAttribute> m_attributes;
  std::vector<WrittenName> m_written;  // of m_attributes
  std::vector<std::string_view> m_declarations;
  std::vector<pugi::xml_node> m_open;  // the open elements, the root first
  std::vector<size_t> m_siblings;  // per open element: child elements so far
  std::vector<RecentName> m_recentElements, m_recentAttributeNames;
  std::vector<RecentName*> m_recentAttributes;  // of m_attributes
  std::vector<std::pair<std::string_view, std::string_view>> m_expanded;  // URI, local name
  NameCache m_names;
  const std::vector<pugi::xml_node>* m_openAtEnd = nullptr;  // reading in pieces
  std::deque<std::string> m_keptTexts;  // declarations of pieces read before
};

// Room for the packet's copy for pugixml to parse in place, NUL-terminated
// and padded.
class WorkingCopy {
 public:
  explicit WorkingCopy(size_t packetSize) : m_size(packetSize + 1 + kCopyPadding) {
    m_bytes = static_cast<char*>(m_size >= kLargePage ? AllocateLargeBlock(m_size) : ::operator new(m_size));
    Terminate(packetSize);
  }
  // The text is the first size bytes: the NUL and padding go after them.
  void Terminate(size_t size) const { std::memset(m_bytes + size, 0, 1 + kCopyPadding); }
  // Room for size bytes of text.
  size_t Capacity() const { return m_size - 1 - kCopyPadding; }
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;
  ~WorkingCopy() {
    if (m_size >= kLargePage) {
      FreeLargeBlock(m_bytes, m_size);
    } else {
      ::operator delete(m_bytes);
    }
  }
  char* get() const { return m_bytes; }

 private:
  size_t m_size;
  char* m_bytes;
};

// References are left in place (to be checked and decoded here, after the
// check for a literal '<' in attribute values); a fragment, so that text
// outside the root element is kept and seen here; end-of-line and
// attribute white space normalized as expat does; an element's leading
// text kept in the element (no node of its own for most texts).
constexpr unsigned kParseOptions = pugi::parse_embed_pcdata | pugi::parse_ws_pcdata_single | pugi::parse_pi |
                                   pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_declaration |
                                   pugi::parse_fragment;

void InstallDocumentPages() {
  static const bool installed = (DocumentPages::Install(), true);
  (void)installed;
}

// What may stand beside the root element, from `from` on: white space and
// plain processing instructions.
bool PlainOutsideRoot(pugi::xml_node from) {
  for (pugi::xml_node child = from; child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_pcdata:
        if (!IsWhitespace(child.value())) return false;
        break;
      case pugi::node_pi:
        if (!PlainPI(child)) return false;
        break;
      default:
        return false;
    }
  }
  return true;
}

// The document's one root element, with nothing but plain matter beside it
// (null otherwise).
pugi::xml_node RootElement(const pugi::xml_document& document) {
  pugi::xml_node root;
  for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
    switch (child.type()) {
      case pugi::node_pcdata:
        if (!IsWhitespace(child.value())) return pugi::xml_node();
        break;
      case pugi::node_pi:
        if (!PlainPI(child)) return pugi::xml_node();
        break;
      case pugi::node_element:
        if (root) return pugi::xml_node();  // a second root element
        root = child;
        break;
      default:
        return pugi::xml_node();
    }
  }
  return root;
}

bool ReadPlain(std::string_view packet, XMLEventSink& sink) {
  // A copy for pugixml to parse in place, with the terminating NUL counted
  // in its size so that the last byte survives fragment parsing.
  const WorkingCopy buffer(packet.size());
  if (!CopyPlainBytes(packet, buffer.get())) return false;
  InstallDocumentPages();
  // A large packet's nodes in blocks of their own (about twice the packet's
  // size for packets of many small elements), released with the document.
  std::unique_ptr<DocumentPages> pages;
  if (packet.size() >= kOwnPagesFrom) pages = std::make_unique<DocumentPages>(packet.size() * 2);
  pugi::xml_document document;
  if (!document.load_buffer_inplace(buffer.get(), packet.size() + 1, kParseOptions, pugi::encoding_utf8)) return false;
  if (pages) pages->ReleaseRest();
  const pugi::xml_node root = RootElement(document);
  if (!root) return false;
  return InSituReader(sink).Walk(root);
}

// Where the piece from `from` on ends: before the first start tag at or
// after from + size ('<' in plain XML always opens markup; a cut before a
// start tag leaves every text, and the white space pugixml keeps or drops,
// whole in one piece). The packet's end when there is none.
size_t PieceEnd(std::string_view packet, size_t from, size_t size) {
  size_t at = size < packet.size() - from ? from + size : packet.size();
  while (at < packet.size()) {
    const void* found = std::memchr(packet.data() + at, '<', packet.size() - at);
    if (found == nullptr) return packet.size();
    at = static_cast<size_t>(static_cast<const char*>(found) - packet.data());
    if (at + 1 < packet.size() && IsNameStart(packet[at + 1])) return at;
    ++at;
  }
  return packet.size();
}

// The start tags written again at the start of a piece for the elements
// open before it: bare names (their namespace declarations are in the
// reader's scopes), which pugixml matches to the end tags in the piece.
constexpr size_t kMaxReopened = size_t(64) << 10;

// Marks a piece's end: the elements open there are its ancestors.
constexpr std::string_view kPieceMark = "<_/>";

// A packet in pieces of about pieceSize bytes, one document at a time, so
// that the working copy and pugixml's nodes take about three times a piece
// beside the tree, whatever the packet's size. A piece's document starts with
// stand-ins for the elements open before it and ends with a mark whose
// ancestors are the elements still open; pugixml reports those as not
// closed, and the mark (found by its place in the copy) shows that nothing
// else was wrong.
bool ReadPieces(std::string_view packet, XMLEventSink& sink, size_t pieceSize) {
  size_t end = PieceEnd(packet, 0, pieceSize);
  if (end == packet.size()) return ReadPlain(packet, sink);
  InstallDocumentPages();
  InSituReader reader(sink);
  std::unique_ptr<WorkingCopy> buffer;
  DocumentPages pages(pieceSize * 3);
  std::string reopened;
  std::vector<pugi::xml_node> standIns, openAtEnd;
  bool started = false;  // the root element has been entered
  for (size_t start = 0; start < packet.size(); start = end, end = PieceEnd(packet, start, pieceSize)) {
    const bool last = end == packet.size();
    const size_t size = reopened.size() + (end - start) + (last ? 0 : kPieceMark.size());
    if (!buffer || buffer->Capacity() < size) {
      buffer.reset();
      buffer = std::make_unique<WorkingCopy>(std::max(size, pieceSize + pieceSize / 4));
    }
    char* text = buffer->get();
    std::memcpy(text, reopened.data(), reopened.size());
    if (!CopyPlainBytes(packet.substr(start, end - start), text + reopened.size())) return false;
    char* mark = text + reopened.size() + (end - start);
    if (!last) std::memcpy(mark, kPieceMark.data(), kPieceMark.size());
    buffer->Terminate(size);

    pages.Rewind();  // the last piece's document is gone
    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer_inplace(text, size + 1, kParseOptions, pugi::encoding_utf8);
    // The end mark: the document's last node, an element named in place.
    pugi::xml_node until;
    if (!last) {
      until = document.last_child();
      while (until.last_child()) until = until.last_child();
      if (until.type() != pugi::node_element || until.name() != mark + 1) return false;
      if (parsed.status != pugi::status_ok && parsed.status != pugi::status_end_element_mismatch) return false;
    } else if (!parsed) {
      return false;
    }
    // The ancestors of the mark, the root element first.
    openAtEnd.clear();
    for (pugi::xml_node open = until.parent(); open && open.type() == pugi::node_element; open = open.parent()) {
      openAtEnd.push_back(open);
    }
    std::reverse(openAtEnd.begin(), openAtEnd.end());

    pugi::xml_node afterRoot;  // what follows the root element, in the last piece
    if (!started) {
      const pugi::xml_node root = RootElement(document);
      if (!root) return false;
      if (Target(root) == Target(until)) continue;  // the root element starts in a later piece
      if (!reader.WalkFirst(root, until, openAtEnd)) return false;
      started = true;
    } else {
      standIns.clear();
      pugi::xml_node standIn = document.first_child();
      for (size_t i = 0; i < reader.Open().size(); ++i, standIn = standIn.first_child()) {
        if (standIn.type() != pugi::node_element) return false;
        standIns.push_back(standIn);
      }
      afterRoot = standIns.front().next_sibling();
      if (!reader.WalkPiece(standIns, until, openAtEnd)) return false;
    }
    if (sink.Failed()) return true;
    if (last) return reader.Open().empty() && PlainOutsideRoot(afterRoot);
    // The root element ended before the piece did: a second one follows.
    if (reader.Open().empty()) return false;

    reopened.clear();
    for (const pugi::xml_node& open : reader.Open()) {
      reopened += '<';
      reopened += open.name();
      reopened += '>';
      if (reopened.size() > kMaxReopened) return false;
    }
    reader.EndPiece(text, text + buffer->Capacity() + 1 + kCopyPadding);
  }
  return false;
}

}  // namespace

bool ReadInSitu(std::string_view packet, XMLEventSink& sink) {
  if (packet.size() > kMaxInSituPacket) return ReadPieces(packet, sink, kInSituPiece);
  return ReadPlain(packet, sink);
}

bool ReadInSituInPieces(std::string_view packet, XMLEventSink& sink, size_t pieceSize) {
  return ReadPieces(packet, sink, pieceSize == 0 ? 1 : pieceSize);
}

}  // namespace xmptk
