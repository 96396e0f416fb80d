// Bad input ends with exit status 2, bad usage with 1, each with one line
// that names the file and the reason; never a crash.

#include <filesystem>

#include <gtest/gtest.h>

#include "CorpusLocation.h"
#include "HostilePackets.h"
#include "ToolRunner.h"

using namespace cli_test;

namespace {

// Checks how the tool fails. ExpectOneLineError holds the shared rule: the given status, a single
// line on standard error that starts with the tool's name and contains the reason, and nothing on
// standard output. The tests pass it damaged files, hostile packets and wrong arguments; the
// corpus test accepts success as well, and the last test looks at the help text. A failed ASSERT
// leaves the helper alone, so the calling loop goes on to its next row.
void ExpectOneLineError(const RunResult& r, int status, const std::string& mustContain) {
  EXPECT_EQ(r.status, status) << r.err;
  ASSERT_EQ(Lines(r.err).size(), 1u) << r.err;
  EXPECT_EQ(r.err.rfind("qelchrono: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(mustContain), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}

}  // namespace

TEST(ErrorReporting, BadInputExitsWithTwo) {
  TempDir dir;
  // Length 16 keeps the zero bytes: 8 bytes of PNG signature, a 4-byte chunk length and the chunk
  // name. The file ends there, before the checksum that closes a chunk.
  WriteFile(dir / "junk.bin", std::string("\x89PNG\r\n\x1a\n\0\0\0\0IHDR", 16));
  // Neither rdf:RDF nor x:xmpmeta is closed, so the document ends too early.
  WriteFile(dir / "broken.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
  WriteFile(dir / "doctype.xmp", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">&e;</x:xmpmeta>");
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is an opening parenthesis and not a
  // continuation byte.
  WriteFile(dir / "badutf8.xmp", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"\xC3\x28\"/></rdf:RDF></x:xmpmeta>");
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {(dir / "missing.xmp").string(), "cannot open"},
      {(dir / "junk.bin").string(), "truncated: PNG chunk 'IHDR'"},
      {(dir / "broken.xmp").string(), "XMP_Error 20"},
      {(dir / "doctype.xmp").string(), "XMP_Error 201"},
      {(dir / "badutf8.xmp").string(), "XMP_Error"},
      {dir.Path().string(), "is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const bool directory = c.reason == "is a directory";  // collect, markers and tracks search it
    for (const char* command : {"collect", "markers", "tracks", "dump", "tree"}) {
      // The directory row expects an error, so it runs with dump and tree alone; the other rows
      // run with all five commands.
      if (directory && std::string(command) != "dump" && std::string(command) != "tree") continue;
      SCOPED_TRACE(command);
      RunResult r = RunTool({command, c.file});
      ExpectOneLineError(r, 2, c.reason);
      EXPECT_NE(r.err.find(c.file), std::string::npos) << r.err;
    }
  }
  // The second argument is the text for the tool's standard input, which the dash selects; the
  // message then names stdin in place of a path.
  ExpectOneLineError(RunTool({"collect", "-"}, "not xmp at all"), 2, "<stdin>: no XMP packet found");
}

TEST(ErrorReporting, HostilePacketsExitWithTwo) {
  TempDir dir;
  int index = 0;
  for (const auto& packet : qelchrono_test_support::HostilePackets()) {
    SCOPED_TRACE(packet.name);
    // The running number gives each packet its own file; the packet's name is in the trace.
    const std::filesystem::path file = dir / ("hostile-" + std::to_string(++index) + ".xmp");
    WriteFile(file, packet.bytes);
    ExpectOneLineError(RunTool({"collect", file.string(), "--format", "json", "--options", "0x7F"}), 2,
                       "XMP_Error " + std::to_string(packet.error));
  }
}

TEST(ErrorReporting, HostileCorpusFilesNeverCrash) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  const std::filesystem::path corpus = std::filesystem::path(qelchrono_test_support::CorpusDir());
  int files = 0;
  for (const char* folder : {"synthetic", "public"})
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus / folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      RunResult r = RunTool({"collect", entry.path().string(), "--format", "json", "--options", "0x7F"});
      // A corpus file may be read or refused, so 0 and 2 both pass; any other status fails, the
      // one for bad usage included.
      EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << " " << r.err;
      if (r.status == 2) {
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
      }
      ++files;
    }
  // Without this count, folders that hold no files would pass with nothing checked.
  EXPECT_GT(files, 0);
}

TEST(ErrorReporting, BadUsageExitsWithOne) {
  const std::string sample = SamplePath();
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"frobnicate"}, "frobnicate"},
      {{"collect"}, "FILE"},
      {{"collect", sample, "--start", "2x"}, "--start: bad time '2x'"},
      {{"collect", sample, "--duration", "5f0"}, "--duration"},
      {{"collect", sample, "--start", "max"}, "--start"},
      {{"collect", sample, "--options", "bogus"}, "unknown option 'bogus'"},
      {{"collect", sample, "--options", "0x100"}, "--options"},
      {{"collect", sample, "--format", "pdf"}, "pdf"},
      {{"collect", sample, "--rate", "0/1"}, "--rate"},
      {{"collect", sample, "--bogus"}, "--bogus"},
      {{"markers", "set", sample, "--from", sample}, "-o OUT"},
      {{"ingredient", "add", sample, sample, "--to", "1s+", "-o", "/tmp/x.xmp"}, "--to"},
      {{"ingredient", "add", sample, sample, "-o", "/tmp/x.xmp"}, "--to"},
  };
  for (const auto& c : cases) {
    // Labels a row by its first and last argument, such as "collect pdf". The size test keeps a
    // lone collect from being shown twice.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : ""));
    ExpectOneLineError(RunTool(c.args), 1, c.reason);
  }
}

// Help that was asked for is a success: status 0 with the text on standard output, unlike the
// usage printed when a command is missing.
TEST(ErrorReporting, HelpListsEveryCommand) {
  RunResult r = RunTool({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"collect", "markers", "ingredient", "dump", "tree", "tracks", "sidecar", "Exit status"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}
