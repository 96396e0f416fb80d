#ifndef QELCHRONO_DOCUMENTERROR_H
#define QELCHRONO_DOCUMENTERROR_H

// The failures of the application layer (media documents, time texts,
// marker lists, outputs), each of one kind, so that a front end can answer
// them its own way: the tool with an exit status, Python with an exception
// type. The message names the file (or the option) and the reason.

#include <stdexcept>
#include <string>

#include <qelchrono/Export.h>

namespace qelchrono {

class QELCHRONO_API DocumentError : public std::runtime_error {
 public:
  enum Kind : int {
    kArgument = 1,  // a bad value from the caller: a time text, an output path, a rate
    kInput = 2,     // an input that cannot be read: missing file, damaged container, no or malformed XMP
    kOutput = 3,    // an output that could not be written (every existing file is left as it was)
  };

  DocumentError(Kind kind, const std::string& message, int systemError = 0, int xmpError = 0,
                std::string path = {})
      : std::runtime_error(message), m_kind(kind), m_systemError(systemError), m_xmpError(xmpError),
        m_path(std::move(path)) {}

  Kind GetKind() const noexcept { return m_kind; }
  // The errno of a failed system call on an input file, else 0.
  int SystemError() const noexcept { return m_systemError; }
  // The toolkit's error code when the XMP itself was refused (malformed), else 0.
  int XmpError() const noexcept { return m_xmpError; }
  // The file concerned, when there is one.
  const std::string& Path() const noexcept { return m_path; }

 private:
  Kind m_kind;
  int m_systemError;
  int m_xmpError;
  std::string m_path;
};

struct QELCHRONO_API ArgumentError : DocumentError {
  explicit ArgumentError(const std::string& message) : DocumentError(kArgument, message) {}
};
struct QELCHRONO_API InputError : DocumentError {
  explicit InputError(const std::string& message, int systemError = 0, int xmpError = 0, std::string path = {})
      : DocumentError(kInput, message, systemError, xmpError, std::move(path)) {}
};
struct QELCHRONO_API OutputError : DocumentError {
  explicit OutputError(const std::string& message) : DocumentError(kOutput, message) {}
};

}  // namespace qelchrono

#endif
