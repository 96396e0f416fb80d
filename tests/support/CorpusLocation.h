#ifndef QELCHRONO_TESTS_SUPPORT_CORPUSLOCATION_H
#define QELCHRONO_TESTS_SUPPORT_CORPUSLOCATION_H

// The shared XMP corpus is optional: the suite carries its own fixtures, and
// the corpus-wide tests run only when the folder named by the CMake cache
// path QELCHRONO_CORPUS_DIR is there.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace qelchrono_test_support {

inline const std::string& CorpusDir() {
  static const std::string dir = QELCHRONO_CORPUS_DIR;
  return dir;
}

inline bool CorpusPresent() {
  std::error_code error;
  return std::filesystem::is_directory(CorpusDir(), error);
}

}  // namespace qelchrono_test_support

// Skips the calling test, with one line naming the option, when the corpus
// is absent.
#define QELCHRONO_SKIP_WITHOUT_CORPUS()                                                                  \
  do {                                                                                                   \
    if (!qelchrono_test_support::CorpusPresent())                                                        \
      GTEST_SKIP() << "no XMP corpus at " << qelchrono_test_support::CorpusDir()                         \
                   << " (set -DQELCHRONO_CORPUS_DIR=... to run the corpus tests)";                      \
  } while (false)

#endif
