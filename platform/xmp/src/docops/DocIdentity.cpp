/*
 * Makes unique IDs and UTC timestamps, and keeps one application name for the whole process, read
 * and written under a single mutex.
 */
#include "docops/DocIdentity.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include <qelcore/Guid.h>

namespace xmptk {
namespace {

// A function-local static is built on first use, so calls made during static initialisation also
// find it ready.
std::mutex& AppNameMutex() {
  static std::mutex m;
  return m;
}
std::string& AppNameStorage() {
  static std::string name;
  return name;
}

}  // namespace

std::string CreateDocID(const char* prefix) {
  std::string id = prefix ? prefix : "";
  id += qelcore::utility::Guid::CreateUnique().AsUTF8String();
  return id;
}

std::string NowAsXMPDate() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  const size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text, length);
}

void SetAppName(const char* name) {
  std::lock_guard<std::mutex> lock(AppNameMutex());
  AppNameStorage() = name ? name : "";
}

// Returns a copy taken under the lock, so a later SetAppName does not affect it.
std::string GetAppName() {
  std::lock_guard<std::mutex> lock(AppNameMutex());
  return AppNameStorage();
}

}  // namespace xmptk
