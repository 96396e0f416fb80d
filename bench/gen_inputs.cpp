// Writes the XMP inputs of bench/report as text:
//   gen_inputs markers N FILE
//       one track of N markers (times, name, comment, guid, two cue points)
//   gen_inputs composition INGREDIENTS MARKERS FILE
//       a composed document with INGREDIENTS ingredients, placed one after
//       the other on the top time line, and a pantry copy of each ingredient
//       document with its own track of MARKERS markers
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* const kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"\n"
    " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\"\n"
    " xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
const char* const kTail = "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

std::string Guid(long document, long marker) {
  char text[64];
  std::snprintf(text, sizeof text, "%08lx-0000-4000-8000-%012lx", document, marker);
  return text;
}

void AppendMarker(std::string* out, long document, long i) {
  *out += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>" + std::to_string(i * 25) +
          "</xmpDM:startTime><xmpDM:duration>50</xmpDM:duration><xmpDM:name>Marker " + std::to_string(i) +
          "</xmpDM:name><xmpDM:comment>A comment &amp; &lt;notes&gt;</xmpDM:comment><xmpDM:guid>" +
          Guid(document, i) +
          "</xmpDM:guid><xmpDM:cuePointParams><rdf:Seq>"
          "<rdf:li rdf:parseType=\"Resource\"><xmpDM:key>scene</xmpDM:key><xmpDM:value>" +
          std::to_string(i % 97) +
          "</xmpDM:value></rdf:li>"
          "<rdf:li rdf:parseType=\"Resource\"><xmpDM:key>take</xmpDM:key><xmpDM:value>some value text</xmpDM:value>"
          "</rdf:li></rdf:Seq></xmpDM:cuePointParams></rdf:li>\n";
}

void AppendTracks(std::string* out, long document, long markers) {
  *out += "<xmpDM:Tracks><rdf:Bag><rdf:li rdf:parseType=\"Resource\"><xmpDM:trackName>Markers</xmpDM:trackName>"
          "<xmpDM:trackType>Comment</xmpDM:trackType><xmpDM:frameRate>f25</xmpDM:frameRate><xmpDM:markers><rdf:Seq>\n";
  for (long i = 1; i <= markers; ++i) AppendMarker(out, document, i);
  *out += "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks>\n";
}

std::string Iid(long document) { return "xmp.iid:" + Guid(document, 0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: gen_inputs markers N FILE | composition INGREDIENTS MARKERS FILE\n");
    return 2;
  }
  const std::string mode = argv[1];
  std::string out = kHead;
  const char* file = nullptr;
  if (mode == "markers") {
    out += "<xmpMM:InstanceID>" + Iid(0) + "</xmpMM:InstanceID>\n";
    AppendTracks(&out, 0, std::atol(argv[2]));
    file = argv[3];
  } else if (mode == "composition" && argc >= 5) {
    const long ingredients = std::atol(argv[2]);
    const long markers = std::atol(argv[3]);
    // Marker i starts at i s and lasts 2 s: each ingredient uses all of its
    // markers, placed one after the other on the top time line.
    const std::string span = std::to_string(markers + 2);
    out += "<xmpMM:InstanceID>" + Iid(0) + "</xmpMM:InstanceID>\n<xmpMM:Ingredients><rdf:Bag>\n";
    for (long d = 1; d <= ingredients; ++d) {
      out += "<rdf:li rdf:parseType=\"Resource\"><stRef:instanceID>" + Iid(d) +
             "</stRef:instanceID><stRef:documentID>xmp.did:" + Guid(d, 1) + "</stRef:documentID><stRef:filePath>clip" +
             std::to_string(d) + ".mov</stRef:filePath><stRef:fromPart>time:0d" + span + "</stRef:fromPart><stRef:toPart>time:" +
             std::to_string((d - 1) * (markers + 2)) + "d" + span + "</stRef:toPart></rdf:li>\n";
    }
    out += "</rdf:Bag></xmpMM:Ingredients>\n<xmpMM:Pantry><rdf:Bag>\n";
    for (long d = 1; d <= ingredients; ++d) {
      out += "<rdf:li rdf:parseType=\"Resource\"><xmpMM:InstanceID>" + Iid(d) +
             "</xmpMM:InstanceID><xmpMM:DocumentID>xmp.did:" + Guid(d, 1) + "</xmpMM:DocumentID><dc:format>video/quicktime</dc:format>\n";
      AppendTracks(&out, d, markers);
      out += "</rdf:li>\n";
    }
    out += "</rdf:Bag></xmpMM:Pantry>\n";
    file = argv[4];
  } else {
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 2;
  }
  out += kTail;
  FILE* f = std::fopen(file, "wb");
  if (f == nullptr || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::perror(file);
    return 1;
  }
  return 0;
}
