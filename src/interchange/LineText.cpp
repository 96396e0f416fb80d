/*
 * Blanks control bytes in a copy, one space each.
 */
#include "interchange/LineText.h"

namespace qelchrono {
namespace interchange {

std::string OneLine(const std::string& text) {
  std::string line = text;
  // Compared unsigned, so UTF-8 bytes from 0x80 stay.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

}  // namespace interchange
}  // namespace qelchrono
