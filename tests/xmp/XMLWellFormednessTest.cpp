// The packet parser's XML rules, on packets that are otherwise plain (so the
// fast in-place reading would take them if it skipped a rule): each fault is
// refused as not well-formed XML with its line and column, the tree is left
// as it was; references and white space come out as XML defines them.

#include <gtest/gtest.h>

#include <string>

#include <xmptoolkit/XMP.h>

namespace {

const std::string kOpen =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
const std::string kClose = "</rdf:Description></rdf:RDF></x:xmpmeta>";

// A packet with `attributes` on the description and `body` inside it.
std::string Packet(const std::string& attributes, const std::string& body) {
  // The attributes go straight behind the last one of the start tag, so a non-empty argument has
  // to begin with a space of its own.
  return kOpen + attributes + ">" + body + kClose;
}

class XMLWellFormednessTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { SXMPMeta::Initialize(); }
  static void TearDownTestSuite() { SXMPMeta::Terminate(); }
};

TEST_F(XMLWellFormednessTest, FaultsAreRefusedWithTheirPlace) {
  // Two cases need a different root element. They cut the usual root start tag off a finished
  // packet by its length and put their own in front, so the text they cut must match the beginning
  // of kOpen exactly.
  const struct {
    const char* what;
    std::string packet;
  } cases[] = {
      {"text before the root element", "junk" + Packet("", "")},
      {"text after the root element", Packet("", "") + "junk"},
      {"a second root element", Packet("", "") + "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>"},
      {"'<' in an attribute value", Packet(" dc:format=\"a<b\"", "")},
      {"an attribute written twice", Packet(" dc:format=\"a\" dc:format=\"b\"", "")},
      {"one attribute under two prefixes (on an element the tree ignores)",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:y=\"adobe:ns:meta/\" x:a=\"1\" y:a=\"2\">" +
           Packet("", "").substr(std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">").size())},
      {"one attribute under two prefixes of a property namespace",
       Packet(" xmlns:dc2=\"http://purl.org/dc/elements/1.1/\" dc:format=\"a\" dc2:format=\"b\"", "")},
      {"an unbound attribute prefix on an element the tree ignores",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" zz:a=\"1\">" +
           Packet("", "").substr(std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">").size())},
      {"a namespace declared twice", Packet(" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"", "")},
      {"an unbound prefix", Packet("", "<zz:format>a</zz:format>")},
      {"an unbound attribute prefix", Packet(" zz:format=\"a\"", "")},
      {"an undeclared entity", Packet("", "<dc:format>&nbsp;</dc:format>")},
      {"an entity without ';'", Packet("", "<dc:format>a &amp b</dc:format>")},
      {"a reference to NUL", Packet("", "<dc:format>&#0;</dc:format>")},
      {"a reference to a surrogate", Packet("", "<dc:format>&#xD800;</dc:format>")},
      {"a reference past U+10FFFF", Packet("", "<dc:format>&#x110000;</dc:format>")},
      {"a reference with 'X'", Packet("", "<dc:format>&#X41;</dc:format>")},
      {"a reference in an attribute to U+FFFE", Packet(" dc:format=\"&#xFFFE;\"", "")},
      {"a control character", Packet("", "<dc:format>a\x01</dc:format>")},
      {"U+FFFF", Packet("", "<dc:format>a\xEF\xBF\xBF</dc:format>")},
      {"']]>' in text", Packet("", "<dc:format>a]]>b</dc:format>")},
      {"a processing instruction named xml", Packet("", "<?xml version=\"1.0\"?>")},
      {"an XML declaration not at the start", " <?xml version=\"1.0\"?>" + Packet("", "")},
      {"a mismatched end tag", Packet("", "<dc:format>a</dc:title>")},
      {"a name with two colons", Packet("", "<dc:a:b>a</dc:a:b>")},
      {"a prefix bound to nothing", Packet(" xmlns:e=\"\"", "<e:format>a</e:format>")},
      {"the xmlns prefix on an element", Packet("", "<xmlns:format>a</xmlns:format>")},
  };
  for (const auto& c : cases) {
    SXMPMeta meta;
    // Gives the tree something to lose, so that a refused parse can be seen to leave it in place.
    meta.SetProperty(kXMP_NS_DC, "source", "kept");
    try {
      meta.ParseFromBuffer(c.packet.data(), static_cast<XMP_StringLen>(c.packet.size()));
      // Records the failure without leaving the loop, so one accepted packet does not hide the
      // cases after it.
      ADD_FAILURE() << c.what << ": parsed";
    } catch (const XMP_Error& e) {
      // Faults in the XML have an ID of their own, apart from the one for invalid XMP and the one
      // for bad encoding.
      EXPECT_EQ(e.GetID(), kXMPErr_BadXML) << c.what << ": " << e.GetErrMsg();
      // The packets contain no line breaks, so the line is 1 in every case; the column is not
      // compared here.
      EXPECT_NE(std::string(e.GetErrMsg()).find("line 1, column"), std::string::npos) << c.what << ": " << e.GetErrMsg();
    }
    std::string value;
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "source", &value, nullptr)) << c.what;
  }
}

TEST_F(XMLWellFormednessTest, ReferencesAndWhiteSpaceReadAsXMLDefinesThem) {
  // The attribute cases show the difference between literal and referenced white space. Literal
  // "a\tb\r\nc\nd\re" reads as "a b c d e", with the pair \r\n counting as one line end, while
  // &#9;, &#10; and &#13; keep the tab, line feed and carriage return. In text, \r\n and a lone \r
  // both become \n.
  const struct {
    const char* what;
    std::string packet;
    // Local name in the dc namespace; one case uses a name with a non-ASCII letter instead of
    // format.
    const char* property;
    std::string value;
  } cases[] = {
      {"predefined entities and character references in text",
       Packet("", "<dc:format>&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#x10FFFF;</dc:format>"), "format",
       "<&>\"'AB\xF4\x8F\xBF\xBF"},
      {"references in an attribute", Packet(" dc:format=\"&lt;a&#9;b&#10;c&#13;\"", ""), "format", "<a\tb\nc\r"},
      {"literal white space in an attribute", Packet(" dc:format=\"a\tb\r\nc\nd\re\"", ""), "format", "a b c d e"},
      {"line ends in text", Packet("", "<dc:format>a\r\nb\rc\nd</dc:format>"), "format", "a\nb\nc\nd"},
      {"a non-ASCII element name", Packet("", "<dc:t\xC3\xAEtle>v</dc:t\xC3\xAEtle>"), "t\xC3\xAEtle", "v"},
      {"processing instructions and a comment",
       "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>" +
           Packet("", "<!-- note --><dc:format><?keep it?>v</dc:format>") + "<?xpacket end=\"w\"?>",
       "format", "v"},
      {"a default namespace", Packet("", "<format xmlns=\"http://purl.org/dc/elements/1.1/\">v</format>"), "format", "v"},
  };
  for (const auto& c : cases) {
    SXMPMeta meta;
    try {
      meta.ParseFromBuffer(c.packet.data(), static_cast<XMP_StringLen>(c.packet.size()));
    } catch (const XMP_Error& e) {
      ADD_FAILURE() << c.what << ": " << e.GetErrMsg();
      // A failed parse leaves no property to read, so the checks below would only repeat the
      // failure.
      continue;
    }
    std::string value;
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, c.property, &value, nullptr)) << c.what;
    EXPECT_EQ(value, c.value) << c.what;
  }
}

TEST_F(XMLWellFormednessTest, EncodingFaultsAreFoundWhereverTheyStand) {
  // Each fault after ASCII runs of every length around the word sizes the
  // check passes over at once, and after valid multi-byte text, is reported
  // at its own column.
  const struct {
    const char* what;
    // A std::string, because two of the faults contain a NUL byte. They are built with an explicit
    // length, as a plain literal would end at the NUL.
    std::string bytes;
  } faults[] = {
      {"a stray byte", "\xFF"},
      {"a lead byte before ASCII", "\xC3("},
      {"a truncated sequence before the end tag", "\xE2\x82"},
      {"a surrogate", "\xED\xA0\x80"},
      {"an overlong form", "\xC0\xAF"},
      {"a code point past U+10FFFF", "\xF4\x90\x80\x80"},
      {"a lone continuation byte", "\x80"},
      {"a NUL byte", std::string(1, '\0')},
      {"a lead byte before a NUL byte", std::string("\xC3\0", 2)},
  };
  // In a packet that is plain otherwise, so that only the encoding check
  // keeps the in-place reading from taking it.
  const std::string before = kOpen + "><dc:format>";
  for (const auto& f : faults) {
    // No lead, a two-byte character, and a four-byte character with a space after it. The last two
    // make the check come back from multi-byte text to an ASCII run before it meets the fault.
    for (const std::string lead : {"", "\xC3\xA9", "\xF0\x9F\x98\x80 "}) {
      for (size_t pad = 0; pad <= 33; ++pad) {
        // Everything in front of the fault, kept apart from the packet because its length gives
        // the expected column.
        const std::string text = before + lead + std::string(pad, 'a');
        const std::string packet = text + f.bytes + "</dc:format>" + kClose;
        SXMPMeta meta;
        try {
          meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
          ADD_FAILURE() << f.what << " after " << pad << ": parsed";
        } catch (const XMP_Error& e) {
          // Encoding faults have their own ID; kXMPErr_BadXML would mean that another rule caught
          // the packet first.
          EXPECT_EQ(e.GetID(), kXMPErr_BadUnicode) << f.what;
          // Columns count bytes from 1, not characters. The two-byte lead with a pad of 3 adds
          // five to the column, though it is only four characters. For a broken sequence the place
          // is its first byte.
          const std::string where = "line 1, column " + std::to_string(text.size() + 1);
          EXPECT_NE(std::string(e.GetErrMsg()).find(where), std::string::npos)
              << f.what << " after " << pad << ": " << e.GetErrMsg();
        }
      }
    }
  }
  // Valid multi-byte text of every length and alignment parses.
  for (size_t pad = 0; pad <= 17; ++pad) {
    // Characters of two, three and four bytes in a row, nine bytes in all, with the same pad on
    // both sides. The value grows from 9 to 43 bytes while the start of the sequence moves by one
    // each time.
    const std::string value = std::string(pad, 'a') + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" + std::string(pad, 'b');
    SXMPMeta meta;
    const std::string packet = Packet("", "<dc:format>" + value + "</dc:format>");
    // No catch here: an error thrown for valid text ends the test as a failure.
    meta.ParseFromBuffer(packet.data(), static_cast<XMP_StringLen>(packet.size()));
    std::string read;
    EXPECT_TRUE(meta.GetProperty(kXMP_NS_DC, "format", &read, nullptr));
    EXPECT_EQ(read, value);
  }
}

}  // namespace
