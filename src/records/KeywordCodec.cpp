/*
 * Turns keywords into cue point parameters and back. Encode puts the identifier in the key, behind
 * the prefix, and the remaining fields in a JSON value; Decode reverses this and throws on
 * malformed input. TryDecode checks the prefix first and turns decoding errors into an empty
 * result. Colour and index are signed 32-bit in memory but unsigned 64-bit in JSON, so the two
 * integer helpers must stay exact inverses.
 */
#include "records/KeywordCodec.h"

#include <cstdint>

#include <boost/any.hpp>
#include <qelcore/Serialization.h>

namespace qelchrono {

namespace js = qelcore::serialization;

namespace {

// Member names of the keyword's JSON object.
const char* const kNameMember = "name";
// Encode and Decode share these names, so changing one makes stored keywords lose that member when
// read.
const char* const kPayloadMember = "payload";
const char* const kColorMember = "color";
const char* const kIndexMember = "index";

// A missing member gives an empty text, but one that is present with another type makes any_cast
// throw.
std::string TextMember(const js::Object& object, const char* name) {
  if (!js::ObjectHasProperty(object, name, 0)) return std::string();
  return boost::any_cast<std::string>(js::GetVariantInObject(object, name));
}

// Integers are stored zero-extended from 32 bits; any signed or unsigned
// 64-bit value is accepted and its low 32 bits are kept.
std::int32_t Low32BitsMember(const js::Object& object, const char* name) {
  if (!js::ObjectHasProperty(object, name, 0)) return 0;
  const js::Variant value = js::GetVariantInObject(object, name);
  std::uint64_t bits = 0;
  // The pointer form of any_cast yields null on a type mismatch instead of throwing, so the signed
  // type can be tried next; there the value form throws for anything else.
  if (const std::uint64_t* unsignedValue = boost::any_cast<std::uint64_t>(&value)) {
    bits = *unsignedValue;
  } else {
    bits = static_cast<std::uint64_t>(boost::any_cast<std::int64_t>(value));
  }
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

// The step through uint32_t prevents sign extension: -1 becomes 4294967295, and Low32BitsMember
// turns that back into -1.
std::uint64_t ZeroExtended(std::int32_t value) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

// A key shorter than the prefix compares unequal, so no length check is needed.
bool KeywordCodec::IsKeywordKey(const std::string& key) noexcept {
  return key.compare(0, kPrefixLength, kPrefix) == 0;
}

XMPCuePointParam KeywordCodec::Encode(const XMPKeywordData& keyword) {
  const XMPQELTagDescription& tag = keyword.m_Extension.m_TagDescription;
  js::Object object;
  js::AddToObject(object, kNameMember, keyword.m_Name);
  js::AddToObject(object, kPayloadMember, tag.m_Payload);
  js::AddToObject(object, kColorMember, ZeroExtended(tag.m_ARGBColor));
  js::AddToObject(object, kIndexMember, ZeroExtended(tag.m_Index));
  std::string text;
  // Cannot fail: the object holds only texts and unsigned integers.
  js::GetJSONUTF8String(&text, js::Variant(std::move(object)), 0);
  return XMPCuePointParam(std::string(kPrefix) + keyword.m_ID, std::move(text));
}

XMPKeywordData KeywordCodec::Decode(const std::string& key, const std::string& value) {
  const js::Variant root = js::JSONParse(value);
  // This reference points into root, which must outlive the reads below.
  const js::Object& object = boost::any_cast<const js::Object&>(root);
  std::string name = TextMember(object, kNameMember);
  std::string payload = TextMember(object, kPayloadMember);
  const std::int32_t color = Low32BitsMember(object, kColorMember);
  const std::int32_t index = Low32BitsMember(object, kIndexMember);
  // Decode does not verify the prefix. The length test keeps substr in range for a short key,
  // which gives an empty identifier.
  std::string identifier = key.size() > kPrefixLength ? key.substr(kPrefixLength) : std::string();
  return XMPKeywordData(std::move(name), XMPKeywordExtension(XMPQELTagDescription(std::move(payload), color, index)),
                        std::move(identifier));
}

std::optional<XMPKeywordData> KeywordCodec::TryDecode(const std::string& key, const std::string& value) {
  if (!IsKeywordKey(key)) return std::nullopt;
  // Only these two exception types mean undecodable text; others, such as an allocation failure,
  // pass to the caller.
  try {
    return Decode(key, value);
  } catch (const js::JSONError&) {
    return std::nullopt;
  } catch (const boost::bad_any_cast&) {
    return std::nullopt;
  }
}

}  // namespace qelchrono
