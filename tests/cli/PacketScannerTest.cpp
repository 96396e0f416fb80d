// Finding XMP in files that are not sidecars.

#include <gtest/gtest.h>

#include "input/PacketScanner.h"

using qelchrono::tool::FindEmbeddedPacket;
using qelchrono::tool::LooksLikeXmpDocument;

namespace {
const std::string kPacket =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"
    "<?xpacket end=\"w\"?>";
}

TEST(PacketScanner, SidecarsAreRecognised) {
  EXPECT_TRUE(LooksLikeXmpDocument(kPacket));
  EXPECT_TRUE(LooksLikeXmpDocument("\xEF\xBB\xBF  \n<x:xmpmeta/>"));
  EXPECT_TRUE(LooksLikeXmpDocument("<?xml version=\"1.0\"?>\n<rdf:RDF/>"));
  EXPECT_FALSE(LooksLikeXmpDocument("<?xml version=\"1.0\"?><svg>" + kPacket + "</svg>"));
  EXPECT_FALSE(LooksLikeXmpDocument(std::string("\x89PNG\r\n\x1a\n", 8) + kPacket));
}

TEST(PacketScanner, FindsTheLastCompletePacketInBinaryData) {
  std::string older = kPacket;
  older.replace(older.find("/>"), 2, " a=\"old\"/>");
  std::string data = std::string("\0\1\2junk", 7) + older + std::string(1000, '\0') + kPacket + "tail\xFF";
  auto found = FindEmbeddedPacket(data);
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, kPacket);

  // A packet whose end is cut off does not count; the earlier one does.
  const std::string truncated = "xx" + kPacket + "yy<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmp";
  auto cut = FindEmbeddedPacket(truncated);
  ASSERT_TRUE(cut);
  EXPECT_EQ(*cut, kPacket);
}

TEST(PacketScanner, BareElementsAndNothing) {
  auto bare = FindEmbeddedPacket("JUNK<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>JUNK");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->substr(0, 10), "<x:xmpmeta");
  EXPECT_FALSE(FindEmbeddedPacket("no metadata here"));
  EXPECT_FALSE(FindEmbeddedPacket(""));
}
