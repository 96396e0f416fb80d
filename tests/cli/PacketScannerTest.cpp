// Finding XMP in files that are not sidecars.

#include <gtest/gtest.h>

#include <qelmedia/MediaFile.h>

using qelmedia::ScanForXmpPacket;


namespace {
// Checks that a file is taken for a sidecar by how it begins, not because it has a packet
// somewhere inside, and that the scan for embedded XMP returns the last complete packet, a bare
// xmpmeta element or nothing.
const std::string kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"
    "<?xpacket end=\"w\"?>";
}

TEST(PacketScanner, SidecarsAreRecognised) {
  EXPECT_TRUE(qelmedia::DetectFormat(kPacket) == qelmedia::MediaFormat::kXmpSidecar);
  EXPECT_TRUE(qelmedia::DetectFormat("\xEF\xBB\xBF  \n<x:xmpmeta/>") == qelmedia::MediaFormat::kXmpSidecar);
  EXPECT_TRUE(qelmedia::DetectFormat("<?xml version=\"1.0\"?>\n<rdf:RDF/>") == qelmedia::MediaFormat::kXmpSidecar);
  // An XML declaration alone is not enough: the root here is svg, although a packet follows.
  EXPECT_FALSE(qelmedia::DetectFormat("<?xml version=\"1.0\"?><svg>" + kPacket + "</svg>") == qelmedia::MediaFormat::kXmpSidecar);
  EXPECT_FALSE(qelmedia::DetectFormat(std::string("\x89PNG\r\n\x1a\n", 8) + kPacket) == qelmedia::MediaFormat::kXmpSidecar);
}

TEST(PacketScanner, FindsTheLastCompletePacketInBinaryData) {
  std::string older = kPacket;
  // The extra attribute makes the two packets differ, so the test can tell which one was returned.
  older.replace(older.find("/>"), 2, " a=\"old\"/>");
  // The explicit length 7 is needed because the text starts with a NUL, where a plain C string
  // would end.
  std::string data = std::string("\0\1\2junk", 7) + older + std::string(1000, '\0') + kPacket + "tail\xFF";
  auto found = ScanForXmpPacket(data);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kPacket);

  // A packet whose end is cut off does not count; the earlier one does.
  const std::string truncated = "xx" + kPacket + "yy<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmp";
  auto cut = ScanForXmpPacket(truncated);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, kPacket);
}

TEST(PacketScanner, BareElementsAndNothing) {
  auto bare = ScanForXmpPacket("JUNK<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>JUNK");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->substr(0, 10), "<x:xmpmeta");
  EXPECT_FALSE(ScanForXmpPacket("no metadata here"));
  EXPECT_FALSE(ScanForXmpPacket(""));
}
