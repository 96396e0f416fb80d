/*
 * Creates keywords, giving them identifiers, and prints them for debugging. A keyword owns an
 * extension, which owns a tag description, and the dumps descend through the three in that order.
 */
#include <qelchrono/XMPKeywordData.h>

#include <cstdio>

#include <qelcore/Guid.h>

#include "records/KeywordCodec.h"

namespace qelchrono {

// Built from the codec's literal with an explicit length, so both share one definition. Code that
// runs during static initialisation should use the literal, because this string may not exist yet.
const std::string kKeywordExtQELPrefixV1(KeywordCodec::kPrefix, KeywordCodec::kPrefixLength);

namespace {
std::string NewIdentifier() { return qelcore::utility::Guid::CreateUnique().AsUTF8String(); }
}  // namespace

// Two keywords built from equal arguments still differ in their identifiers, as each call makes a
// new one.
XMPKeywordData::XMPKeywordData(const std::string& name, const XMPKeywordExtension& extension)
    : m_Name(name), m_Extension(extension), m_ID(NewIdentifier()) {}

// With newIdentifier false the copy keeps the other's identifier and stands for the same keyword;
// with true only the name and extension carry over.
XMPKeywordData::XMPKeywordData(const XMPKeywordData& other, bool newIdentifier)
    : m_Name(other.m_Name), m_Extension(other.m_Extension), m_ID(newIdentifier ? NewIdentifier() : other.m_ID) {}

void XMPKeywordData::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMPKeywordData::debug_Dump()] Entering\n");
  std::printf("        m_Name=                         '%s'\n", m_Name.c_str());
  std::printf("\n");
  std::printf("        m_Extension:\n");
  m_Extension.debug_Dump();
  std::printf("\n");
  std::printf("      [DEBUG qelchrono::XMPKeywordData::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

void XMPKeywordExtension::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMPKeywordExtension::debug_Dump()] Entering\n");
  std::printf("\n");
  m_TagDescription.debug_Dump();
  std::printf("\n");
  std::printf("      [DEBUG qelchrono::XMPKeywordExtension::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

void XMPQELTagDescription::debug_Dump() const {
  std::fflush(stdout);
  std::printf("      [DEBUG qelchrono::XMPQELTagDescription::debug_Dump()] Entering\n");
  std::printf("\n");
  std::printf("        m_Payload=                         '%s'\n", m_Payload.c_str());
  // The colour prints as a signed decimal, so 0xFF000000 appears as -16777216.
  std::printf("        m_ARGBColor=                       '%d'\n", static_cast<int>(m_ARGBColor));
  std::printf("        m_Index=                           '%d'\n", static_cast<int>(m_Index));
  std::printf("\n");
  std::printf("      [DEBUG qelchrono::XMPQELTagDescription::debug_Dump()] Exiting\n\n");
  std::fflush(stdout);
}

}  // namespace qelchrono
