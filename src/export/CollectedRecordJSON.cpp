#include <qelchrono/CollectedRecordJSON.h>

#include <charconv>
#include <cstring>
#include <optional>

#include "records/KeywordCodec.h"

namespace qelchrono {
namespace {

using Info = XMPTemporalMetadataInfo;

const std::string& Field(const Info& info, Info::_infoFieldEnum field) {
  static const std::string kEmpty;
  const std::string* text = info.GetMarkerFieldPtr(field);
  return text ? *text : kEmpty;
}

template <class Integer>
void AppendInteger(std::string& out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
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

// The writers visit a record's fields in one order; JSON, csv and the key
// list are three ways of writing them down.
struct JsonWriter {
  std::string& out;
  bool first = true;
  void Key(const char* quotedKeyAndColon, std::size_t length) {
    if (!first) out += ',';
    first = false;
    out.append(quotedKeyAndColon, length);
  }
  void Text(const char* quotedKey, std::size_t length, const std::string& value) {
    Key(quotedKey, length);
    CollectedRecordJSON::AppendJSONString(out, value);
  }
  template <class Integer>
  void Number(const char* quotedKey, std::size_t length, Integer value) {
    Key(quotedKey, length);
    AppendInteger(out, value);
  }
  template <class WriteList>
  void List(const char* quotedKey, std::size_t length, WriteList&& write) {
    Key(quotedKey, length);
    write(out);
  }
};

struct CsvWriter {
  std::string& out;
  std::string scratch;
  bool first = true;
  void Separate() {
    if (!first) out += ',';
    first = false;
  }
  void Text(const char*, std::size_t, const std::string& value) {
    Separate();
    CollectedRecordJSON::AppendCSVCell(out, value);
  }
  template <class Integer>
  void Number(const char*, std::size_t, Integer value) {
    Separate();
    AppendInteger(out, value);
  }
  template <class WriteList>
  void List(const char*, std::size_t, WriteList&& write) {
    Separate();
    scratch.clear();
    write(scratch);
    CollectedRecordJSON::AppendCSVCell(out, scratch);
  }
};

struct KeyCollector {
  std::vector<std::string>& keys;
  void Add(const char* quotedKey, std::size_t length) {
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

void AppendCuePoints(std::string& out, const std::vector<XMPCuePointParam>& list) {
  out += '[';
  bool first = true;
  for (const auto& cue : list) {
    if (!first) out += ',';
    first = false;
    out += '[';
    CollectedRecordJSON::AppendJSONString(out, *cue.GetKeyPtr());
    out += ',';
    CollectedRecordJSON::AppendJSONString(out, *cue.GetValuePtr());
    out += ']';
  }
  out += ']';
}

void AppendKeyword(std::string& out, const XMPKeywordData& keyword) {
  const auto& tag = keyword.m_Extension.m_TagDescription;
  out += "{\"name\":";
  CollectedRecordJSON::AppendJSONString(out, keyword.m_Name);
  out += ",\"payload\":";
  CollectedRecordJSON::AppendJSONString(out, tag.m_Payload);
  out += ",\"color\":";
  AppendInteger(out, static_cast<std::uint32_t>(tag.m_ARGBColor));
  out += ",\"index\":";
  AppendInteger(out, static_cast<std::uint32_t>(tag.m_Index));
  out += ",\"id\":";
  CollectedRecordJSON::AppendJSONString(out, keyword.m_ID);
  out += '}';
}

// The record's own keywords, then those its cue points carry (how the
// collector hands a marker's keywords on); a cue point that does not decode
// is not a keyword and stays only in "cuePoints".
void AppendKeywords(std::string& out, const Info& info) {
  out += '[';
  bool first = true;
  auto separate = [&] {
    if (!first) out += ',';
    first = false;
  };
  for (const auto& keyword : info.GetKeywords()) {
    separate();
    AppendKeyword(out, keyword);
  }
  for (const auto& cue : info.GetCuePointParamList()) {
    if (!KeywordCodec::IsKeywordKey(*cue.GetKeyPtr())) continue;
    const std::optional<XMPKeywordData> keyword = KeywordCodec::TryDecode(cue);
    if (!keyword) continue;
    separate();
    AppendKeyword(out, *keyword);
  }
  out += ']';
}

#define QEL_KEY(name) "\"" name "\":", sizeof("\"" name "\":") - 1

template <class Writer>
void WriteRecord(Writer& w, std::int64_t key, const Info& info) {
  w.Text(QEL_KEY("form"), CollectedRecordJSON::FormName(info.GetInfoForm()));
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
  w.List(QEL_KEY("cuePoints"), [&](std::string& out) { AppendCuePoints(out, info.GetCuePointParamList()); });
  w.Text(QEL_KEY("speaker"), Field(info, Info::kInfoField_Speaker));
  w.Text(QEL_KEY("probability"), Field(info, Info::kInfoField_Probability));
  w.Text(QEL_KEY("componentInstanceID"), Field(info, Info::kInfoField_ComponentMetadataInstanceID));
  w.List(QEL_KEY("keywords"), [&](std::string& out) { AppendKeywords(out, info); });
}

#undef QEL_KEY

std::vector<std::string> RecordKeys(bool withFile) {
  std::vector<std::string> keys;
  if (withFile) keys.emplace_back("file");
  KeyCollector collector{keys};
  const Info sample("", "", 0, 0, "", "", "", "", std::vector<XMPCuePointParam>{}, "", "", nullptr, nullptr);
  WriteRecord(collector, 0, sample);
  return keys;
}

}  // namespace

const std::vector<std::string>& CollectedRecordJSON::Keys() { return Keys(false); }

const std::vector<std::string>& CollectedRecordJSON::Keys(bool withFile) {
  static const std::vector<std::string> kKeys = RecordKeys(false);
  static const std::vector<std::string> kKeysWithFile = RecordKeys(true);
  return withFile ? kKeysWithFile : kKeys;
}

void CollectedRecordJSON::AppendObject(std::string& out, std::int64_t key, const Info& info) {
  out += '{';
  JsonWriter writer{out};
  WriteRecord(writer, key, info);
  out += '}';
}

void CollectedRecordJSON::AppendObject(std::string& out, std::int64_t key, const Info& info,
                                       const std::string& file) {
  out += "{\"file\":";
  AppendJSONString(out, file);
  JsonWriter writer{out, false};
  WriteRecord(writer, key, info);
  out += '}';
}

void CollectedRecordJSON::AppendCSVRow(std::string& out, std::int64_t key, const Info& info) {
  CsvWriter writer{out, {}};
  WriteRecord(writer, key, info);
}

void CollectedRecordJSON::AppendCSVRow(std::string& out, std::int64_t key, const Info& info,
                                       const std::string& file) {
  AppendCSVCell(out, file);
  CsvWriter writer{out, {}, false};
  WriteRecord(writer, key, info);
}

std::string CollectedRecordJSON::FormName(Info::_infoFormEnum form) {
  switch (form) {
    case Info::kInfoForm_Marker: return "Marker";
    case Info::kInfoForm_MarkerReportback: return "MarkerReportback";
    case Info::kInfoForm_ComponentMetadataReportback: return "ComponentMetadataReportback";
  }
  return std::to_string(static_cast<int>(form));
}

void CollectedRecordJSON::AppendJSONString(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  out.reserve(out.size() + size + 2);
  out += '"';
  std::size_t runStart = 0, i = 0;
  auto flush = [&] { out.append(text, runStart, i - runStart); };
  while (i < size) {
    const unsigned char c = bytes[i];
    if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      std::size_t bad = 0;
      const std::size_t length = SequenceLength(bytes, size, i, &bad);
      if (length) {
        i += length;
        continue;
      }
      flush();
      out += "\xEF\xBF\xBD";
      i += bad;
      runStart = i;
      continue;
    }
    flush();
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
    ++i;
    runStart = i;
  }
  flush();
  out += '"';
}

void CollectedRecordJSON::AppendCSVCell(std::string& out, const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) {
    out += text;
    return;
  }
  out += '"';
  std::size_t from = 0;
  for (std::size_t quote = text.find('"'); quote != std::string::npos; quote = text.find('"', from)) {
    out.append(text, from, quote + 1 - from);
    out += '"';
    from = quote + 1;
  }
  out.append(text, from, std::string::npos);
  out += '"';
}

}  // namespace qelchrono
