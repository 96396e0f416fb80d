#ifndef QELCHRONO_PYTHON_ERRORS_H
#define QELCHRONO_PYTHON_ERRORS_H

// Failures of the bindings that Python sees as its own exception types
// (the translation is registered in Module.cpp).

#include <stdexcept>
#include <string>

namespace qelchrono::python {

// An operating system failure on a file: OSError(errno, reason, path), so
// that a missing file is a FileNotFoundError.
struct FileError : std::runtime_error {
  FileError(int errorNumber, const std::string& filePath)
      : std::runtime_error(filePath), errnum(errorNumber), path(filePath) {}
  int errnum;
  std::string path;
};

// A file could not be written (the destination is as it was): OSError.
struct WriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The input holds no XMP: ValueError.
struct NoPacketError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

}  // namespace qelchrono::python

#endif
