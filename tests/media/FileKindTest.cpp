// The media layer's bounded reading: what is not a regular file is refused
// at once, reads stop at their limit, and the chunked packet scan of files
// of no known format finds what a scan of the whole bytes finds, whatever
// the chunk size, within its own size bound.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include <qelmedia/InputFile.h>
#include <qelmedia/MediaFile.h>

#include "ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using cli_test::TempDir;
using cli_test::WriteFile;

std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const qelmedia::MediaError& e) {
    return e.what();
  }
  return "no error";
}

std::string Packet(const std::string& format) {
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" dc:format=\"" +
         format + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

TEST(FileKind, WhatIsNotARegularFileIsRefusedWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: open() would block without O_NONBLOCK
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {(dir / "fifo").string(), (dir / "fifo").string() + ": not a regular file (a FIFO)"},
      {"/dev/zero", "/dev/zero: not a regular file (a character device)"},
      {"/dev/null", "/dev/null: not a regular file (a character device)"},
      {dir.Path().string(), dir.Path().string() + ": is a directory"},
      {(dir / "missing").string(), (dir / "missing").string() + ": cannot open: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(MessageOf([&] { qelmedia::ReadXmpPacket(c.path); }).rfind(c.message, 0), 0u);
    EXPECT_EQ(MessageOf([&] { qelmedia::ReadWholeFile(c.path, 1 << 20); }).rfind(c.message, 0), 0u);
  }
}

TEST(FileKind, ReadsStopAtTheirLimit) {
  TempDir dir;
  WriteFile(dir / "4k", std::string(4096, 'a'));
  WriteFile(dir / "4k+1", std::string(4097, 'a'));
  EXPECT_EQ(qelmedia::ReadWholeFile((dir / "4k").string(), 4096).size(), 4096u);
  EXPECT_EQ(MessageOf([&] { qelmedia::ReadWholeFile((dir / "4k+1").string(), 4096); }),
            (dir / "4k+1").string() + ": file is larger than 4 KiB");
  // An endless stream: refused when byte limit + 1 arrives.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // The writer learns of the closed end by EPIPE, not a signal.
  const auto previous = ::signal(SIGPIPE, SIG_IGN);
  std::thread writer([&] {
    const std::string block(65536, 'z');
    while (::write(pipeEnds[1], block.data(), block.size()) > 0) {
    }
  });
  EXPECT_EQ(MessageOf([&] { qelmedia::ReadWholeStream(pipeEnds[0], 256 << 20, "<stdin>"); }),
            "<stdin>: input is larger than 256 MiB");
  ::close(pipeEnds[0]);
  writer.join();
  ::close(pipeEnds[1]);
  ::signal(SIGPIPE, previous);
  EXPECT_EQ(qelmedia::DescribeByteCount(std::uint64_t{1} << 30), "1 GiB");
  EXPECT_EQ(qelmedia::DescribeByteCount(1000), "1000 bytes");
}

TEST(FileKind, TheChunkedScanFindsWhatTheWholeScanFinds) {
  const std::string a = Packet("first"), b = Packet("second");
  const std::string broken = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF";
  const std::string element =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>";
  const std::string inputs[] = {
      std::string(100, '\0') + a + std::string(37, 'x') + b + "tail",  // the later packet wins
      a + std::string(50, '<') + b.substr(0, b.size() - 3),            // the second lacks its "?>"
      broken + a + "<?xpacket end=\"w\"?>",                            // a cut-off packet before a whole one
      std::string(33, '?') + element + "<<?" "?>>",                       // no wrapper: the element
      b + "<?xpacket begin=\"\"?>" + "<?xpacket end=\"w\"?>",          // an empty last packet does not parse
      "nothing here but <?xpacket and ?> and </x:xmpmeta>",
  };
  for (const std::string& bytes : inputs) {
    const auto whole = qelmedia::ScanForXmpPacket(bytes);
    for (std::size_t chunk = 1; chunk <= 40; ++chunk) {
      SCOPED_TRACE(chunk);
      const auto chunked = qelmedia::ScanForXmpPacket(bytes, qelmedia::PacketScanLimits{1u << 30, chunk});
      ASSERT_EQ(whole.has_value(), chunked.has_value());
      if (whole) {
        EXPECT_EQ(whole->data(), chunked->data());
        EXPECT_EQ(whole->size(), chunked->size());
      }
    }
  }
  const auto first = qelmedia::ScanForXmpPacket(inputs[0]);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, b);
  EXPECT_EQ(*qelmedia::ScanForXmpPacket(inputs[1]), a);
  EXPECT_EQ(*qelmedia::ScanForXmpPacket(inputs[2]), a);
  EXPECT_EQ(*qelmedia::ScanForXmpPacket(inputs[3]), element);
  EXPECT_EQ(*qelmedia::ScanForXmpPacket(inputs[4]), b);
  EXPECT_FALSE(qelmedia::ScanForXmpPacket(inputs[5]));
}

TEST(FileKind, TheScanHasASizeBoundOfItsOwn) {
  TempDir dir;
  const std::string bytes = std::string(5000, 'x') + Packet("scanned") + std::string(5000, 'y');
  WriteFile(dir / "f.bin", bytes);
  WriteFile(dir / "f.xmp", Packet("sidecar") + std::string(20000, ' '));
  qelmedia::PacketScanLimits limits;
  limits.chunkBytes = 100;
  qelmedia::XmpPacketRead read = qelmedia::ReadXmpPacket((dir / "f.bin").string(), limits);
  EXPECT_TRUE(read.found);
  EXPECT_EQ(read.packet, Packet("scanned"));
  limits.maxFileBytes = 10000;
  EXPECT_EQ(MessageOf([&] { qelmedia::ReadXmpPacket((dir / "f.bin").string(), limits); }),
            (dir / "f.bin").string() + ": no known format, and larger than 10000 bytes: not scanned for an XMP packet");
  // A sidecar is no scan: the bound does not apply.
  EXPECT_TRUE(qelmedia::ReadXmpPacket((dir / "f.xmp").string(), limits).found);
}

}  // namespace
