#ifndef QELCHRONO_RECORDS_KEYWORDCODEC_H
#define QELCHRONO_RECORDS_KEYWORDCODEC_H

#include <cstddef>
#include <optional>
#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/XMPCuePointParam.h>
#include <qelchrono/XMPKeywordData.h>

namespace qelchrono {

// Keywords travel in a marker's cue point list as parameters whose key is the
// prefix followed by the keyword's identifier and whose value is a JSON
// object {"color":<u64>,"index":<u64>,"name":<text>,"payload":<text>}.
//
// Library-internal; exported only so that the unit tests can reach it.
class QELCHRONO_API KeywordCodec {
 public:
  // The prefix as a literal, for code that may run before the exported
  // std::string kKeywordExtQELPrefixV1 is constructed.
  static constexpr const char kPrefix[] = "keywordExtQELv1_";
  static constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;

  // True when the key begins with all 16 characters of the prefix.
  static bool IsKeywordKey(const std::string& key) noexcept;

  static XMPCuePointParam Encode(const XMPKeywordData& keyword);

  // Decodes a parameter whose key begins with the prefix. Text that is not
  // JSON raises qelcore::serialization::JSONError; a root that is not an
  // object, or a member of the wrong type, raises boost::bad_any_cast.
  // Missing members read as "" and 0; integer members (signed or unsigned
  // 64-bit) give their low 32 bits.
  static XMPKeywordData Decode(const std::string& key, const std::string& value);
  static XMPKeywordData Decode(const XMPCuePointParam& param) {
    return Decode(*param.GetKeyPtr(), *param.GetValuePtr());
  }

  // The same, but empty instead of an exception when the key lacks the prefix
  // or the value cannot be decoded: readers simply drop such a parameter.
  static std::optional<XMPKeywordData> TryDecode(const std::string& key, const std::string& value);
  static std::optional<XMPKeywordData> TryDecode(const XMPCuePointParam& param) {
    return TryDecode(*param.GetKeyPtr(), *param.GetValuePtr());
  }
};

}  // namespace qelchrono

#endif
