// Packets above 128 MB are read in place in pieces: such a packet gives the
// tree expat's reading of it gives, and a fault in a later piece the error
// (with line and column) expat reports, leaving the object as it was.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "XMPTestSupport.h"

namespace {

const char* const kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<dc:items><rdf:Seq>\n";

// About 136 MB: items of a long text and a few fields each, some with a
// namespace of their own, every piece cut somewhere inside the array.
std::string LargePacket(const std::string& last) {
  std::string packet = kHead;
  const std::string text(1 << 20, 't');
  for (int i = 0; i < 130; ++i) {
    const std::string ns = "n" + std::to_string(i % 4);
    packet += "<rdf:li rdf:parseType=\"Resource\" xmlns:" + ns + "=\"urn:item:" + std::to_string(i) + "\">\n<" + ns +
              ":text>" + text + " &amp; " + std::to_string(i) + "</" + ns + ":text>\n<dc:f a=\"x&gt;y\">" +
              std::to_string(i) + "</dc:f><dc:e/>\n</rdf:li>\n";
  }
  return packet + last + "</rdf:Seq></dc:items>\n</rdf:Description></rdf:RDF></x:xmpmeta>\n";
}

TEST(LargePackets, ReadInPiecesAsExpatReadsThem) {
  const std::string packet = LargePacket("");
  ASSERT_GT(packet.size(), size_t(128) << 20);
  SXMPMeta inPlace(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  // A comment after the root element is for expat to read.
  const std::string forExpat = packet + "<!-- expat -->";
  SXMPMeta byExpat(forExpat.data(), static_cast<XMP_StringLen>(forExpat.size()));
  EXPECT_EQ(xmptest::Flatten(inPlace), xmptest::Flatten(byExpat));
  EXPECT_EQ(inPlace.CountArrayItems(kXMP_NS_DC, "items"), 130);
}

TEST(LargePackets, FaultsInALaterPieceGiveExpatsError) {
  const std::pair<std::string, std::string> faults[] = {
      {"<rdf:li>text<dc:x/></rdf:li>", "Mixed text and element content at line 524, column 13"},
      {"<rdf:li><zz:x/></rdf:li>", "XML parsing failure: unbound prefix at line 524, column 9"},
  };
  for (const auto& [fault, error] : faults) {
    const std::string packet = LargePacket(fault);
    SXMPMeta meta;
    meta.SetProperty(kXMP_NS_DC, "kept", "yes");
    try {
      meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
      ADD_FAILURE() << "parsed without error: " << fault;
    } catch (const XMP_Error& e) {
      EXPECT_EQ(std::string(e.GetErrMsg()), error);
    }
    EXPECT_EQ(xmptest::Flatten(meta).size(), 2u);  // the schema node and dc:kept
  }
}

}  // namespace
