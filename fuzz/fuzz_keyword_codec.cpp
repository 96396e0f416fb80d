// Decodes arbitrary cue point parameters as keywords and encodes arbitrary
// keywords. Input: the key, a NUL byte, the value; without a NUL the whole
// input is the value of a key made of the prefix and "id". Besides the
// sanitizers it checks:
// - only keys with the full 16-character prefix count as keyword keys;
// - TryDecode gives a keyword exactly when Decode does not throw, and Decode
//   throws nothing but the JSON error and boost::bad_any_cast;
// - a decoded keyword encodes to its own key and decodes back unchanged, and
//   so does a keyword built from the input's bytes (when its texts are valid
//   UTF-8: the encoder writes bad UTF-8 as U+FFFD by design).
// fuzz-dictionaries: json
#include "records/KeywordCodec.h"

#include <boost/any.hpp>
#include <qelcore/Serialization.h>
#include <utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using qelchrono::KeywordCodec;
using qelchrono::XMPKeywordData;

namespace {

[[noreturn]] void Fail(const char* what, const std::string& key, const std::string& value) {
  std::fprintf(stderr, "%s\nkey:   '%s'\nvalue: '%s'\n", what, key.c_str(), value.c_str());
  std::abort();
}

bool Same(const XMPKeywordData& a, const XMPKeywordData& b) { return a == b; }

void CheckRoundTrip(const XMPKeywordData& keyword) {
  const qelchrono::XMPCuePointParam encoded = KeywordCodec::Encode(keyword);
  const std::string& key = *encoded.GetKeyPtr();
  const std::string& value = *encoded.GetValuePtr();
  if (key != std::string(KeywordCodec::kPrefix) + keyword.m_ID) Fail("encoded key is not prefix + ID", key, value);
  const std::optional<XMPKeywordData> back = KeywordCodec::TryDecode(encoded);
  if (!back) Fail("own encoding does not decode", key, value);
  const bool textsValid = utf8::is_valid(keyword.m_Name.begin(), keyword.m_Name.end()) &&
                          utf8::is_valid(keyword.m_Extension.m_TagDescription.m_Payload.begin(),
                                         keyword.m_Extension.m_TagDescription.m_Payload.end());
  if (textsValid && !Same(*back, keyword)) Fail("encode/decode changed the keyword", key, value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(text, 0, size);
  std::string key;
  std::string value;
  if (nul != nullptr) {
    const size_t keyLength = static_cast<const char*>(nul) - text;
    key.assign(text, keyLength);
    value.assign(text + keyLength + 1, size - keyLength - 1);
  } else {
    key = std::string(KeywordCodec::kPrefix) + "id";
    value.assign(text, size);
  }

  const bool isKeyword = KeywordCodec::IsKeywordKey(key);
  if (isKeyword != (key.compare(0, 16, "keywordExtQELv1_") == 0)) Fail("IsKeywordKey is wrong", key, value);

  const std::optional<XMPKeywordData> tried = KeywordCodec::TryDecode(key, value);
  if (!isKeyword) {
    if (tried) Fail("TryDecode accepted a key without the prefix", key, value);
  } else {
    std::optional<XMPKeywordData> decoded;
    try {
      decoded = KeywordCodec::Decode(key, value);
    } catch (const qelcore::serialization::JSONError&) {
    } catch (const boost::bad_any_cast&) {
    }
    if (decoded.has_value() != tried.has_value()) Fail("TryDecode and Decode disagree", key, value);
    if (decoded) {
      if (!Same(*decoded, *tried)) Fail("TryDecode and Decode give different keywords", key, value);
      if (decoded->m_ID != key.substr(16)) Fail("decoded ID is not the key after the prefix", key, value);
      CheckRoundTrip(*decoded);
    }
  }

  // A keyword made from the input: name and payload split at the middle, the
  // colour and index from the first bytes (all 32-bit patterns).
  std::int32_t color = 0;
  std::int32_t index = 0;
  if (size >= 8) {
    std::memcpy(&color, data, 4);
    std::memcpy(&index, data + 4, 4);
  }
  const std::string all(text, size);
  XMPKeywordData made(all.substr(0, size / 2), qelchrono::XMPKeywordExtension(qelchrono::XMPQELTagDescription(
                                                  all.substr(size / 2), color, index)));
  CheckRoundTrip(made);
  return 0;
}
