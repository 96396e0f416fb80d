#ifndef QELCHRONO_PYTHON_TEXTS_H
#define QELCHRONO_PYTHON_TEXTS_H

// Texts from the library as str: bytes that are not UTF-8 become U+FFFD
// rather than an exception in the middle of a result.

#include <pybind11/pybind11.h>

#include <string>

namespace qelchrono::python {

inline pybind11::str Text(const std::string& text) {
  PyObject* decoded = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (!decoded) throw pybind11::error_already_set();
  return pybind11::reinterpret_steal<pybind11::str>(decoded);
}

}  // namespace qelchrono::python

#endif
