// A URI property (rdf:resource) whose other attributes are its qualifiers:
// they round-trip, but an rdf:value among them has no form that serializes,
// so such a packet is refused the way other XMP readers refuse it.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

namespace {

// `attributes` is pasted verbatim into the dc:source start tag after rdf:resource, so it must be
// well-formed attribute text using prefixes declared here, such as xmpNote:origin="scan".
std::string Packet(const std::string& attributes) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\"><dc:source rdf:resource=\"http://example.org/a\" " +
         attributes + "/></rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(ResourceQualifiers, OtherAttributesRoundTripAsQualifiers) {
  const std::string packet = Packet("xmpNote:origin=\"scan\"");
  SXMPMeta meta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
  std::string written;
  meta.SerializeToBuffer(&written, kXMP_OmitPacketWrapper);
  // Querying a second object parsed from the output makes the checks cover the serializer as well
  // as the first parse.
  SXMPMeta again(written.data(), static_cast<XMP_StringLen>(written.size()));
  std::string value, qualifier;
  XMP_OptionBits options = 0;
  ASSERT_TRUE(again.GetProperty(kXMP_NS_DC, "source", &value, &options));
  EXPECT_EQ(value, "http://example.org/a");
  // The text alone would also match a plain value; the option bit shows it came back as a URI.
  EXPECT_NE(options & kXMP_PropValueIsURI, 0u);
  ASSERT_TRUE(again.GetQualifier(kXMP_NS_DC, "source", kXMP_NS_XMP_Note, "origin", &qualifier, nullptr));
  EXPECT_EQ(qualifier, "scan");
}

TEST(ResourceQualifiers, AnRdfValueBesideRdfResourceIsRefusedAndChangesNothing) {
  // The rdf prefix is declared in the packet, so this is well-formed XML and the refusal must come
  // from reading the RDF.
  const std::string packet = Packet("rdf:value=\"y\"");
  SXMPMeta meta;
  // Absent from the packet, so it survives only if the failed parse leaves the existing tree in
  // place.
  meta.SetProperty(kXMP_NS_DC, "format", "kept");
  try {
    meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    // Reached only when nothing was thrown; it ends the test, so the checks below always follow a
    // refusal.
    FAIL() << "parsed";
  } catch (const XMP_Error& e) {
    EXPECT_EQ(e.GetID(), kXMPErr_BadXMP);
    // Matching the message too keeps a refusal for some other reason from passing.
    EXPECT_NE(std::string(e.GetErrMsg()).find("rdf:value and rdf:resource"), std::string::npos) << e.GetErrMsg();
  }
  std::string value;
  EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "format", &value, nullptr));
  EXPECT_EQ(value, "kept");
  EXPECT_FALSE(meta.DoesPropertyExist(kXMP_NS_DC, "source"));
}

}  // namespace
