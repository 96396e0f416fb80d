#ifndef QELCHRONO_INTERCHANGE_IMPORTERROR_H
#define QELCHRONO_INTERCHANGE_IMPORTERROR_H

// How the interchange readers refuse a file: one XMP_Error
// (kXMPErr_BadValue) whose message is "WHERE: WHY", WHERE a line or a JSON
// path, so the caller can prefix the file name and print one line.

#include <cstddef>
#include <string>

namespace qelchrono {
namespace interchange {

[[noreturn]] void ImportError(const std::string& where, const std::string& why);
std::string LineWhere(std::size_t line);
// Refuses, at `where` (the file's first place: "line 1", "JSON /"), a text
// longer than InterchangeImport::kMaxInputBytes.
void CheckInputSize(const std::string& text, const std::string& where);
// A short, printable quote of a piece of input (at most 40 bytes).
std::string Quote(const std::string& text);

}  // namespace interchange
}  // namespace qelchrono

#endif
