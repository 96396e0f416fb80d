/*
 * Writes one collected marker record as a JSON object, as a csv row or as calls on a caller's
 * visitor, and lists the names of its fields. WriteRecord names the fields in one fixed order, and
 * the writer type it is given decides what becomes of each. The JSON and csv writers store bytes
 * through a Cursor, which checks no bounds, into a per-thread buffer. RecordBound must therefore
 * have sized that buffer before the first byte is written. The finished record is then appended to
 * the caller's string in one step.
 */
#include <qelchrono/CollectedRecordJSON.h>

#include <array>
#include <charconv>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "records/KeywordCodec.h"

namespace qelchrono {
namespace {

using Info = XMPTemporalMetadataInfo;

// Gives a reference and no copy; it is valid as long as the record is. A field the record does not
// know reads as the shared empty text.
const std::string& Field(const Info& info, Info::_infoFieldEnum field) {
  static const std::string kEmpty;
  const std::string* text = info.GetMarkerFieldPtr(field);
  return text ? *text : kEmpty;
}

// The length of the well-formed UTF-8 sequence at text[i] (lead byte >= 0x80),
// or 0 when it is ill-formed; then *bad is how many bytes one replacement
// character stands for: the lead byte and the continuation bytes that were
// still acceptable (a byte that breaks the sequence is read again as the
// start of the next one).
std::size_t SequenceLength(const unsigned char* text, std::size_t size, std::size_t i, std::size_t* bad) {
  const unsigned char lead = text[i];
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; 0x80 to 0xBF
  // cannot lead a sequence, and from 0xF5 on the value would exceed U+10FFFF. These fall to the
  // last branch, one bad byte each.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;        // no overlong forms
    else if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    *bad = 1;
    return 0;
  }
  // Example: for E2 82 41, 82 fits and 41 does not, so *bad is 2 and the 41 is then read as the
  // letter A. For ED A0 80, A0 is above 9F, so *bad is 1, and A0 and 80 are then bad bytes of
  // their own: three replacements.
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= size) {
      *bad = k;
      return 0;
    }
    const unsigned char next = text[i + k];
    const bool fits = k == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
    if (!fits) {
      *bad = k;
      return 0;
    }
  }
  return length;
}

// Multiplying kOnes by a byte value puts that value into all eight bytes of a word.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// Non-zero exactly when some byte is zero: subtracting 1 makes a zero byte borrow and sets its top
// bit, and ~word drops bytes that had it set already. The borrow can also mark a 0x01 just above a
// zero byte, so the result tells whether there is a zero, not where.
constexpr std::uint64_t HasZeroByte(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

// True when some byte of the word is below 0x20, a quote, a backslash or
// above 0x7F.
constexpr bool NeedsAttention(std::uint64_t word) {
  // The second term finds bytes below 0x20: 0x1F - 0x20 wraps to 0xFF, while 0x20 gives 0. The XOR
  // turns each byte equal to the wanted character into zero for HasZeroByte.
  return ((word & kHighBits) | ((word - 0x20 * kOnes) & ~word & kHighBits) | HasZeroByte(word ^ ('"' * kOnes)) |
          HasZeroByte(word ^ ('\\' * kOnes))) != 0;
}

const std::string& FormText(Info::_infoFormEnum form) {
  static const std::string kMarker = "Marker", kReport = "MarkerReportback",
                           kComponent = "ComponentMetadataReportback";
  switch (form) {
    case Info::kInfoForm_Marker: return kMarker;
    case Info::kInfoForm_MarkerReportback: return kReport;
    case Info::kInfoForm_ComponentMetadataReportback: return kComponent;
  }
  // A form without a name is written as its number. The text is overwritten by the next such call
  // on the same thread, so the reference must be used or copied before then.
  static thread_local std::string other;
  other = std::to_string(static_cast<int>(form));
  return other;
}

// 0: copied as it is; 1: escaped; 2: starts a multi-byte sequence.
const std::array<unsigned char, 256> kByteClass = [] {
  // Bytes not set below stay 0, 0x7F among them. The classes must agree with NeedsAttention, or a
  // byte would be treated differently depending on whether it is met in a group of eight or
  // singly.
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = table['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

// A write position in a buffer known to be large enough: a record is
// written with plain stores, then appended to the caller's string at once.
// A JSON string takes at most 6 bytes per byte of text plus its quotes (a
// control character becomes \u00XX; a bad byte's U+FFFD takes 3), a csv
// cell at most 2 per byte plus its quotes.
struct Cursor {
  // The next free byte. The buffer belongs to the caller, who also has to provide the room.
  char* at;

  void Put(char c) { *at++ = c; }
  void Put(const char* text, std::size_t length) {
    std::memcpy(at, text, length);
    at += length;
  }
  template <class Integer>
  void Number(Integer value) {
    // The longest 64-bit number, -9223372036854775808, has 20 characters, so 24 suffice and the
    // conversion cannot fail. No NUL is written.
    at = std::to_chars(at, at + 24, value).ptr;
  }

  void JsonString(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    Put('"');
    // Plain text is copied in runs: runStart is the first byte not yet written, and flush writes
    // from there up to i. It must run before i moves past a byte that is replaced. For a"b, the a
    // is flushed at i = 1, the escaped quote follows, and runStart becomes 2 for the b.
    std::size_t runStart = 0, i = 0;
    auto flush = [&] { Put(text.data() + runStart, i - runStart); };
    while (i < size) {
      // Eight plain bytes at a time (most text is): no control character,
      // quote, backslash or byte above 0x7F among them.
      while (i + 8 <= size) {
        std::uint64_t word;
        // Copying the bytes avoids an unaligned read. The byte order of the machine does not
        // matter, as the test asks only whether some byte matches.
        std::memcpy(&word, bytes + i, sizeof word);
        if (NeedsAttention(word)) break;
        i += 8;
      }
      if (i >= size) break;
      const unsigned char c = bytes[i];
      const unsigned char kind = kByteClass[c];
      if (kind == 0) {
        ++i;
        continue;
      }
      if (kind == 2) {
        std::size_t bad = 0;
        const std::size_t length = SequenceLength(bytes, size, i, &bad);
        if (length) {
          // A well-formed sequence stays in the run and is copied unchanged.
          i += length;
          continue;
        }
        flush();
        // U+FFFD in UTF-8. As bad is at least 1, the loop moves on, and the output is valid UTF-8
        // whatever the input was.
        Put("\xEF\xBF\xBD", 3);
        i += bad;
        runStart = i;
        continue;
      }
      flush();
      Put('\\');
      switch (c) {
        case '"': Put('"'); break;
        case '\\': Put('\\'); break;
        case '\b': Put('b'); break;
        case '\f': Put('f'); break;
        case '\n': Put('n'); break;
        case '\r': Put('r'); break;
        case '\t': Put('t'); break;
        default: {
          const char escape[] = {'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
          Put(escape, sizeof escape);
        }
      }
      ++i;
      runStart = i;
    }
    flush();
    Put('"');
  }

  // Quotes the cell only when it holds a comma, a quote or a line break, and doubles the quotes
  // inside. Unlike JsonString it does not check the UTF-8: ill-formed bytes are copied as they
  // are.
  void CsvCell(const char* text, std::size_t size) {
    bool needsQuotes = false;
    for (std::size_t i = 0; i < size && !needsQuotes; ++i) {
      const char c = text[i];
      needsQuotes = c == ',' || c == '"' || c == '\r' || c == '\n';
    }
    if (!needsQuotes) {
      Put(text, size);
      return;
    }
    Put('"');
    for (std::size_t i = 0; i < size; ++i) {
      if (text[i] == '"') Put('"');
      Put(text[i]);
    }
    Put('"');
  }
};

// Buffers reused from record to record (one set per thread), never shrunk.
class Scratch {
 public:
  // Growing drops the old content and makes earlier pointers invalid, so a record asks for its
  // full room once, up front. At least doubling keeps reallocations rare: with 1000 bytes held, a
  // request for 1200 gives 2000.
  char* Room(std::size_t size) {
    if (size > m_capacity) {
      m_capacity = std::max(size, 2 * m_capacity);
      m_data.reset(new char[m_capacity]);
    }
    return m_data.get();
  }

 private:
  std::unique_ptr<char[]> m_data;
  std::size_t m_capacity = 0;
};

Scratch& RecordScratch() {
  static thread_local Scratch scratch;
  return scratch;
}
// Kept apart from RecordScratch because a csv row is still being written there while a list's JSON
// text is built here.
Scratch& ListScratch() {
  static thread_local Scratch scratch;
  return scratch;
}

// Cue points are written as pairs and not as an object, so that their order and repeated keys
// survive: [["a","1"],["a","2"]].
void WriteCuePoints(Cursor& out, const std::vector<XMPCuePointParam>& list) {
  out.Put('[');
  bool first = true;
  for (const auto& cue : list) {
    if (!first) out.Put(',');
    first = false;
    out.Put('[');
    out.JsonString(*cue.GetKeyPtr());
    out.Put(',');
    out.JsonString(*cue.GetValuePtr());
    out.Put(']');
  }
  out.Put(']');
}

// Expands to two arguments, the text and its length without the NUL. It needs a literal or array;
// for a pointer, sizeof would give the pointer's size.
#define QEL_LITERAL(text) text, sizeof(text) - 1

void WriteKeyword(Cursor& out, const XMPKeywordData& keyword) {
  const auto& tag = keyword.m_Extension.m_TagDescription;
  out.Put(QEL_LITERAL("{\"name\":"));
  out.JsonString(keyword.m_Name);
  out.Put(QEL_LITERAL(",\"payload\":"));
  out.JsonString(tag.m_Payload);
  out.Put(QEL_LITERAL(",\"color\":"));
  // Written unsigned, so 0xFF000000 comes out as 4278190080 and not as a negative number.
  out.Number(static_cast<std::uint32_t>(tag.m_ARGBColor));
  out.Put(QEL_LITERAL(",\"index\":"));
  out.Number(static_cast<std::uint32_t>(tag.m_Index));
  out.Put(QEL_LITERAL(",\"id\":"));
  out.JsonString(keyword.m_ID);
  out.Put('}');
}

// The record's own keywords, then those its cue points carry (how the
// collector hands a marker's keywords on); a cue point that does not decode
// is not a keyword and stays only in "cuePoints".
template <class Use>
void ForEachKeyword(const Info& info, Use&& use) {
  // Nothing is merged: a keyword held both ways is passed on twice. A decoded keyword lives only
  // during its call, so use must copy what it keeps.
  for (const auto& keyword : info.GetKeywords()) use(keyword);
  for (const auto& cue : info.GetCuePointParamList()) {
    if (!KeywordCodec::IsKeywordKey(*cue.GetKeyPtr())) continue;
    const std::optional<XMPKeywordData> keyword = KeywordCodec::TryDecode(cue);
    if (keyword) use(*keyword);
  }
}

void WriteKeywords(Cursor& out, const Info& info) {
  out.Put('[');
  bool first = true;
  ForEachKeyword(info, [&](const XMPKeywordData& keyword) {
    if (!first) out.Put(',');
    first = false;
    WriteKeyword(out, keyword);
  });
  out.Put(']');
}

// The texts RecordBound counts. A text field added to WriteRecord must be added here too, or a
// long value could run past the buffer. The form's short text is covered by the fixed part of the
// bound.
const Info::_infoFieldEnum kTextFields[] = {
    Info::kInfoField_Name,         Info::kInfoField_Comment,
    Info::kInfoField_MarkerID,     Info::kInfoField_ReportedContainingInstanceID,
    Info::kInfoField_ReportedTrackName, Info::kInfoField_ReportedTrackType,
    Info::kInfoField_ReportedPartMapping, Info::kInfoField_MarkerType,
    Info::kInfoField_Location,     Info::kInfoField_Target,
    Info::kInfoField_CuePointType, Info::kInfoField_Speaker,
    Info::kInfoField_Probability,  Info::kInfoField_ComponentMetadataInstanceID};

// An upper bound of a record's written size, as JSON or as csv: the keys and
// numbers, and 12 bytes for each byte of text (a list's JSON text escapes to
// 6 bytes a byte, quoted again in a csv cell); a cue point may also come
// back decoded as a keyword.
std::size_t RecordBound(const Info& info, std::size_t fileNameSize) {
  std::size_t text = fileNameSize + 32;
  for (Info::_infoFieldEnum field : kTextFields) text += Field(info, field).size();
  for (const auto& cue : info.GetCuePointParamList())
    text += 2 * (cue.GetKeyPtr()->size() + cue.GetValuePtr()->size()) + 16;
  for (const auto& keyword : info.GetKeywords())
    text += keyword.m_Name.size() + keyword.m_Extension.m_TagDescription.m_Payload.size() + keyword.m_ID.size() + 16;
  // The 16 added for each list item, 192 bytes after the factor, leaves room for its brackets, key
  // names and numbers. A cue point with a 3-byte key and a 5-byte value adds 2 * 8 + 16 = 32,
  // which makes 384 bytes.
  return 1024 + 12 * text;
}

// The writers visit a record's fields in one order; JSON, csv and the key
// list are three ways of writing them down.
struct JsonWriter {
  Cursor& out;
  // Starts as false when a file name has been written already, so that the next key gets its
  // comma.
  bool first = true;
  void Key(const char* quotedKeyAndColon, std::size_t length) {
    if (!first) out.Put(',');
    first = false;
    out.Put(quotedKeyAndColon, length);
  }
  void Text(const char* quotedKey, std::size_t length, const std::string& value) {
    Key(quotedKey, length);
    out.JsonString(value);
  }
  template <class Integer>
  void Number(const char* quotedKey, std::size_t length, Integer value) {
    Key(quotedKey, length);
    out.Number(value);
  }
  template <class WriteList>
  void List(const char* quotedKey, std::size_t length, WriteList&& write) {
    Key(quotedKey, length);
    write(out);
  }
};

struct CsvWriter {
  Cursor& out;
  char* listBuffer;
  bool first = true;
  void Separate() {
    if (!first) out.Put(',');
    first = false;
  }
  void Text(const char*, std::size_t, const std::string& value) {
    Separate();
    out.CsvCell(value.data(), value.size());
  }
  template <class Integer>
  void Number(const char*, std::size_t, Integer value) {
    Separate();
    out.Number(value);
  }
  template <class WriteList>
  void List(const char*, std::size_t, WriteList&& write) {
    Separate();
    // The list is first written as JSON into its own buffer and then copied into the row as one
    // cell, which doubles its quotes: [["a","b"]] becomes "[[""a"",""b""]]".
    Cursor list{listBuffer};
    write(list);
    out.CsvCell(listBuffer, static_cast<std::size_t>(list.at - listBuffer));
  }
};

struct KeyCollector {
  std::vector<std::string>& keys;
  void Add(const char* quotedKey, std::size_t length) {
    // The length counts two quotes and a colon: "name": has 7 characters, of which 4 are kept from
    // the second on.
    keys.emplace_back(quotedKey + 1, length - 3);  // drop the quotes and the colon
  }
  void Text(const char* quotedKey, std::size_t length, const std::string&) { Add(quotedKey, length); }
  template <class Integer>
  void Number(const char* quotedKey, std::size_t length, Integer) {
    Add(quotedKey, length);
  }
  template <class WriteList>
  void List(const char* quotedKey, std::size_t length, WriteList&&) {
    Add(quotedKey, length);
  }
};

// The fields handed to a caller's visitor, keys without their quotes.
struct VisitorWriter {
  CollectedRecordJSON::FieldVisitor& visitor;
  const Info& info;
  static std::string Key(const char* quotedKey, std::size_t length) { return std::string(quotedKey + 1, length - 3); }
  void Text(const char* quotedKey, std::size_t length, const std::string& value) {
    visitor.Text(Key(quotedKey, length), value);
  }
  template <class Integer>
  void Number(const char* quotedKey, std::size_t length, Integer value) {
    visitor.Number(Key(quotedKey, length), static_cast<std::int64_t>(value));
  }
  template <class WriteList>
  void List(const char* quotedKey, std::size_t length, WriteList&&) {
    const std::string key = Key(quotedKey, length);
    // The list is recognised by its key, as the write callback can produce only text. Any other
    // list is handed over as keywords, so a further list in WriteRecord would need its own case
    // here.
    if (key == "cuePoints") return visitor.CuePoints(key, info.GetCuePointParamList());
    std::vector<XMPKeywordData> keywords;
    ForEachKeyword(info, [&](const XMPKeywordData& keyword) { keywords.push_back(keyword); });
    visitor.Keywords(key, keywords);
  }
};

// Joins the quoted key and its colon at compile time, which is why name must be a string literal.
#define QEL_KEY(name) "\"" name "\":", sizeof("\"" name "\":") - 1

// The order of these calls is also the column order of a csv row, so a field inserted in the
// middle shifts the columns after it. KeyCollector and VisitorWriter never run the list callbacks.
template <class Writer>
void WriteRecord(Writer& w, std::int64_t key, const Info& info) {
  w.Text(QEL_KEY("form"), FormText(info.GetInfoForm()));
  w.Number(QEL_KEY("key"), key);
  w.Text(QEL_KEY("name"), Field(info, Info::kInfoField_Name));
  w.Text(QEL_KEY("comment"), Field(info, Info::kInfoField_Comment));
  w.Text(QEL_KEY("markerID"), Field(info, Info::kInfoField_MarkerID));
  w.Text(QEL_KEY("containingInstanceID"), Field(info, Info::kInfoField_ReportedContainingInstanceID));
  w.Text(QEL_KEY("trackName"), Field(info, Info::kInfoField_ReportedTrackName));
  w.Text(QEL_KEY("trackType"), Field(info, Info::kInfoField_ReportedTrackType));
  w.Number(QEL_KEY("startTime"), info.GetStartTime());
  w.Number(QEL_KEY("startRateNum"), info.GetStartTimeFrameRateNumerator());
  w.Number(QEL_KEY("startRateDen"), info.GetStartTimeFrameRateDenominator());
  w.Number(QEL_KEY("duration"), info.GetDuration());
  w.Number(QEL_KEY("durationRateNum"), info.GetDurationFrameRateNumerator());
  w.Number(QEL_KEY("durationRateDen"), info.GetDurationFrameRateDenominator());
  w.Number(QEL_KEY("clippedStart"), info.GetReportedClippedStartTime());
  w.Number(QEL_KEY("clippedDuration"), info.GetReportedClippedDuration());
  w.Text(QEL_KEY("partMapping"), Field(info, Info::kInfoField_ReportedPartMapping));
  w.Text(QEL_KEY("markerType"), Field(info, Info::kInfoField_MarkerType));
  w.Text(QEL_KEY("location"), Field(info, Info::kInfoField_Location));
  w.Text(QEL_KEY("target"), Field(info, Info::kInfoField_Target));
  w.Text(QEL_KEY("cuePointType"), Field(info, Info::kInfoField_CuePointType));
  w.List(QEL_KEY("cuePoints"), [&](Cursor& out) { WriteCuePoints(out, info.GetCuePointParamList()); });
  w.Text(QEL_KEY("speaker"), Field(info, Info::kInfoField_Speaker));
  w.Text(QEL_KEY("probability"), Field(info, Info::kInfoField_Probability));
  w.Text(QEL_KEY("componentInstanceID"), Field(info, Info::kInfoField_ComponentMetadataInstanceID));
  w.List(QEL_KEY("keywords"), [&](Cursor& out) { WriteKeywords(out, info); });
}

#undef QEL_KEY

std::vector<std::string> RecordKeys(bool withFile) {
  std::vector<std::string> keys;
  if (withFile) keys.emplace_back("file");
  KeyCollector collector{keys};
  // An empty sample is enough, because the collector ignores the values. Taking the keys from
  // WriteRecord itself keeps them in step with the records, and "file" goes first as it does
  // there.
  const Info sample("", "", 0, 0, "", "", "", "", std::vector<XMPCuePointParam>{}, "", "", nullptr, nullptr);
  WriteRecord(collector, 0, sample);
  return keys;
}

void AppendJsonRecord(std::string& out, std::int64_t key, const Info& info, const std::string* file) {
  char* const begin = RecordScratch().Room(RecordBound(info, file ? file->size() : 0));
  Cursor cursor{begin};
  cursor.Put('{');
  if (file) {
    cursor.Put(QEL_LITERAL("\"file\":"));
    cursor.JsonString(*file);
  }
  JsonWriter writer{cursor, file == nullptr};
  WriteRecord(writer, key, info);
  cursor.Put('}');
  // The caller's string is touched only here, after the whole record has been written.
  out.append(begin, cursor.at);
}

void AppendCsvRecord(std::string& out, std::int64_t key, const Info& info, const std::string* file) {
  const std::size_t bound = RecordBound(info, file ? file->size() : 0);
  char* const begin = RecordScratch().Room(bound);
  Cursor cursor{begin};
  // The first cell of the row, so it needs no separator; the writer then starts with first set to
  // false. No line end is written, which leaves that to the caller.
  if (file) cursor.CsvCell(file->data(), file->size());
  CsvWriter writer{cursor, ListScratch().Room(bound), file == nullptr};
  WriteRecord(writer, key, info);
  out.append(begin, cursor.at);
}

}  // namespace

const std::vector<std::string>& CollectedRecordJSON::Keys() { return Keys(false); }

const std::vector<std::string>& CollectedRecordJSON::Keys(bool withFile) {
  // Both lists are built once, on the first call, and the references stay valid until the program
  // ends.
  static const std::vector<std::string> kKeys = RecordKeys(false);
  static const std::vector<std::string> kKeysWithFile = RecordKeys(true);
  return withFile ? kKeysWithFile : kKeys;
}

void CollectedRecordJSON::AppendObject(std::string& out, std::int64_t key, const Info& info) {
  AppendJsonRecord(out, key, info, nullptr);
}

void CollectedRecordJSON::AppendObject(std::string& out, std::int64_t key, const Info& info,
                                       const std::string& file) {
  AppendJsonRecord(out, key, info, &file);
}

void CollectedRecordJSON::AppendCSVRow(std::string& out, std::int64_t key, const Info& info) {
  AppendCsvRecord(out, key, info, nullptr);
}

void CollectedRecordJSON::AppendCSVRow(std::string& out, std::int64_t key, const Info& info,
                                       const std::string& file) {
  AppendCsvRecord(out, key, info, &file);
}

// Returns a copy, so the name outlasts the shared text FormText may refer to.
std::string CollectedRecordJSON::FormName(Info::_infoFormEnum form) { return FormText(form); }

void CollectedRecordJSON::VisitFields(std::int64_t key, const Info& info, FieldVisitor& visitor) {
  VisitorWriter writer{visitor, info};
  WriteRecord(writer, key, info);
}

void CollectedRecordJSON::AppendJSONString(std::string& out, const std::string& text) {
  // The worst case is six bytes for each byte of text and two quotes: 20 for three control
  // characters. The text is read completely before out changes, so both may be the same string.
  char* const begin = ListScratch().Room(6 * text.size() + 2);
  Cursor cursor{begin};
  cursor.JsonString(text);
  out.append(begin, cursor.at);
}

void CollectedRecordJSON::AppendCSVCell(std::string& out, const std::string& text) {
  // The worst case is a text of quotes only: three of them take 2 * 3 + 2 = 8 bytes.
  char* const begin = ListScratch().Room(2 * text.size() + 2);
  Cursor cursor{begin};
  cursor.CsvCell(text.data(), text.size());
  out.append(begin, cursor.at);
}

#undef QEL_LITERAL

}  // namespace qelchrono
