/*
 * Joins a place and a reason into the one exception the readers throw, and makes input printable
 * for it.
 */
#include "interchange/ImportError.h"

#include <qelchrono/InterchangeImport.h>
#include <xmptoolkit/XMP_Const.h>

namespace qelchrono {
namespace interchange {

void ImportError(const std::string& where, const std::string& why) {
  const std::string message = where + ": " + why;
  throw XMP_Error(kXMPErr_BadValue, message.c_str());
}

void CheckInputSize(const std::string& text, const std::string& where) {
  // A text of exactly kMaxInputBytes still passes.
  if (text.size() > InterchangeImport::kMaxInputBytes) ImportError(where, "file larger than 256 MiB");
}

std::string LineWhere(std::size_t line) { return "line " + std::to_string(line); }

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (std::size_t i = 0; i < text.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    quoted += c < 0x20 || c >= 0x7F ? '?' : static_cast<char>(c);
  }
  // 40 bytes show whole; 41 show 40 and the dots.
  if (text.size() > 40) quoted += "...";
  return quoted + "'";
}

}  // namespace interchange
}  // namespace qelchrono
