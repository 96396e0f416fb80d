#ifndef QELCHRONO_TESTS_SUPPORT_HOSTILEPACKETS_H
#define QELCHRONO_TESTS_SUPPORT_HOSTILEPACKETS_H

// Hostile XMP packets, generated rather than stored: each is a shape a
// reader must refuse with a clear error instead of expanding, fetching,
// recursing, or passing bad text on.

#include <string>
#include <vector>

#include <xmptoolkit/XMP_Const.h>

namespace qelchrono_test_support {

struct HostilePacket {
  const char* name;
  std::string bytes;
  XMP_Int32 error;  // the XMP_Error id parsing must raise
};

inline std::string PacketAround(const std::string& inside, const std::string& prolog = "") {
  return prolog +
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">" +
         inside + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// `depth` elements of `open` around a leaf, closed again by `close`.
inline std::string Nested(const std::string& open, const std::string& close, int depth) {
  std::string text;
  text.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth) + 8);
  for (int i = 0; i < depth; ++i) text += open;
  text += "x";
  for (int i = 0; i < depth; ++i) text += close;
  return text;
}

inline std::vector<HostilePacket> HostilePackets() {
  // Ten levels of ten references each: 10^10 copies of "lol" if expanded.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY e0 \"lol\">";
  for (int level = 1; level <= 10; ++level) {
    bomb += "<!ENTITY e" + std::to_string(level) + " \"";
    for (int copy = 0; copy < 10; ++copy) bomb += "&e" + std::to_string(level - 1) + ";";
    bomb += "\">";
  }
  bomb += "]>";

  const std::string whole = PacketAround("<dc:format>abc</dc:format>");
  return {
      {"entity expansion", PacketAround("<dc:format>&e10;</dc:format>", bomb), kXMPErr_BadXML},
      {"external entity",
       PacketAround("<dc:format>&ext;</dc:format>",
                    "<?xml version=\"1.0\"?><!DOCTYPE x:xmpmeta [<!ENTITY ext SYSTEM \"file:///etc/hostname\">]>"),
       kXMPErr_BadXML},
      {"100,000 nested structs",
       PacketAround(Nested("<dc:s rdf:parseType=\"Resource\">", "</dc:s>", 100000)), kXMPErr_BadXMP},
      {"100,000 nested arrays",
       PacketAround("<dc:subject>" + Nested("<rdf:Seq><rdf:li>", "</rdf:li></rdf:Seq>", 100000) + "</dc:subject>"),
       kXMPErr_BadXMP},
      {"invalid UTF-8", PacketAround("<dc:format>\xFF\xFE\xC3(</dc:format>"), kXMPErr_BadUnicode},
      {"NUL byte", PacketAround(std::string("<dc:format>a") + '\0' + "b</dc:format>"), kXMPErr_BadUnicode},
      {"truncated", whole.substr(0, whole.find("</dc:format>") + 5), kXMPErr_BadXML},
  };
}

}  // namespace qelchrono_test_support

#endif
