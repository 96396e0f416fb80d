/*
 * Builds the URL byte by byte, so a character of several UTF-8 bytes gets one escape for each: C3
 * A9 becomes "%C3%A9".
 */
#include "interchange/UrlText.h"

namespace qelchrono {
namespace interchange {

std::string FileUrl(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = !path.empty() && path[0] == '/' ? "file://" : "";
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 7F; a negative value would index
  // outside kHex.
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace interchange
}  // namespace qelchrono
