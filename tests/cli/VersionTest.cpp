// One version number: the header's macros, the library's function and the
// tool's --version all tell the same one.

#include <string>

#include <gtest/gtest.h>

#include <qelchrono/Version.h>

#include "ToolRunner.h"

using namespace cli_test;

TEST(Version, MacrosLibraryAndToolAgree) {
  const std::string composed = std::to_string(QELCHRONO_VERSION_MAJOR) + "." +
                               std::to_string(QELCHRONO_VERSION_MINOR) + "." +
                               std::to_string(QELCHRONO_VERSION_PATCH);
  EXPECT_EQ(composed, QELCHRONO_VERSION_STRING);
  EXPECT_EQ(std::string(qelchrono::GetVersionString()), QELCHRONO_VERSION_STRING);
  EXPECT_EQ(QELCHRONO_VERSION,
            QELCHRONO_VERSION_MAJOR * 10000 + QELCHRONO_VERSION_MINOR * 100 + QELCHRONO_VERSION_PATCH);

  RunResult r = RunTool({"--version"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "qelchrono " + composed + "\n");
  EXPECT_TRUE(r.err.empty()) << r.err;
}
