#ifndef QELCHRONO_TESTS_DOCUMENT_DOCUMENTTESTSUPPORT_H
#define QELCHRONO_TESTS_DOCUMENT_DOCUMENTTESTSUPPORT_H

// Helpers shared by the document and marker interchange tests.

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <qelchrono/XMPDocOpsTemporal.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline SXMPMeta ParseFile(const std::string& path) {
  const std::string packet = ReadFile(path);
  return SXMPMeta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
}

inline std::string Serialize(const SXMPMeta& xmp) {
  std::string packet;
  xmp.SerializeToBuffer(&packet, kXMP_OmitPacketWrapper);
  return packet;
}

// A new object holding what `xmp` serializes to: a full trip through text.
inline SXMPMeta Reparse(const SXMPMeta& xmp) {
  const std::string packet = Serialize(xmp);
  return SXMPMeta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
}

// The id of the XMP_Error `action` raises, or -1 when it raises none.
inline int ErrorIdOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const XMP_Error& error) {
    return error.GetID();
  }
  return -1;
}

// What `action` prints to standard output.
inline std::string CapturedOutput(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// A pointer as the debug dumps print it.
inline std::string DumpedPointer(const void* pointer) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "0x%8p", pointer);
  return buffer;
}

constexpr const char* kDM = kXMP_NS_DM;
constexpr std::int64_t kTicks = qelchrono::XMPDocOpsTemporal::kTicksPerSecond;
constexpr std::int64_t kUnspecified = qelchrono::XMPDocOpsTemporal::kTimeUnspecified;

}  // namespace qelchrono_test

#endif
