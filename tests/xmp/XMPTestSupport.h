/*
 * Lets gtest compare whole trees and print the rows that differ: Flatten records each step of an
 * SXMPIterator as a Row, so two equal lists also agree in order.
 */
#ifndef TESTS_XMP_XMPTESTSUPPORT_H
#define TESTS_XMP_XMPTESTSUPPORT_H

// Helpers of the toolkit tests: reading files and flattening a tree through
// the iterator into comparable rows.

#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <xmptoolkit/XMP.h>

namespace xmptest {

struct Row {
  std::string ns, path, value;
  XMP_OptionBits options;
  bool operator==(const Row& o) const {
    return std::tie(ns, path, value, options) == std::tie(o.ns, o.path, o.value, o.options);
  }
};

inline std::ostream& operator<<(std::ostream& os, const Row& r) {
  // Switches back to decimal, or numbers written to the stream later would come out in hex.
  return os << r.ns << " " << r.path << " = '" << r.value << "' 0x" << std::hex << r.options << std::dec;
}

inline std::vector<Row> Flatten(const SXMPMeta& meta, const char* ns = "", const char* path = "",
                                XMP_OptionBits options = 0) {
  std::vector<Row> rows;
  // An empty namespace and path start the walk at the whole tree.
  SXMPIterator it(meta, ns, path, options);
  Row r;
  while (it.Next(&r.ns, &r.path, &r.value, &r.options)) rows.push_back(r);
  return rows;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace xmptest

#endif
