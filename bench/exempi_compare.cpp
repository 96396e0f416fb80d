// One measurement of bench/report per run, so that the report can take each
// run's peak memory from the operating system. Prints one JSON line:
//   {"op":"...","impl":"ours|exempi","seconds":<best time of one op>,"items":<n>}
//
//   exempi_compare parse|serialize ours|exempi FILE REPS  (items: bytes of the
//       input for parse, of the serialized output for serialize)
//   exempi_compare parse expat|pugixml|libxml2|memcpy FILE REPS  (the bare XML
//       layers on the same bytes: namespace-aware expat with no handlers,
//       pugixml in place over a copy, libxml2's SAX2 with no handlers; and a
//       copy of the bytes into a reused buffer)
//   exempi_compare serialize memcpy FILE REPS  (a copy of our serialized output
//       into a reused buffer)
//   exempi_compare serialize fresh|memcpy-fresh FILE REPS  (ours into a new
//       string each time, the way most callers serialize; and its floor, a
//       copy of our output into newly allocated memory; freeing is untimed)
//   exempi_compare treemem ours|exempi FILE  (resident bytes a parsed tree of
//       FILE adds to the process: "tree_bytes")
//   exempi_compare readall|writeall ours|exempi FILE REPS   (items: markers)
//   exempi_compare ingredients ours|exempi N REPS           (add N and save)
//   exempi_compare collect ours|exempi FILE REPS            (items: markers)
//   exempi_compare extract ours FILE                        (markers as JSON on stdout)
//   exempi_compare namespaces ours|exempi redeclare REPS  (a packet declaring one
//       prefix for 20,000 URIs; items: URIs)
//   exempi_compare namespaces ours|exempi fresh REPS      (25,000 packets parsed
//       one after another, each with a URI of its own; "seconds" is the time of
//       the last 5,000, "first" that of the first 5,000; items: 5,000)
//   exempi_compare probe ours FILE   (the limits: parse, read the markers,
//       the ingredient list and the pantry, collect; prints counts or the
//       XMP_Error each step raised)
//
// The exempi side does the same XMP traffic through exempi's C interface:
// reading every marker field, setting them, appending the ingredient records
// and copying each ingredient's properties into the pantry, reading the
// markers of each pantry document an ingredient names.
#include <exempi/xmp.h>
#include <expat.h>
#include <libxml/parser.h>
#include <pugixml.hpp>
#include <qelchrono/MarkerIO.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <qelcore/UTF.h>
#include <xmptoolkit/XMP.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The exempi calls take the schema URI of the path's first step; deeper steps carry their own
// prefix, so a pantry document's xmpDM:Tracks is still looked up under kMM.
const char* const kDM = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
const char* const kMM = "http://ns.adobe.com/xap/1.0/mm/";
const char* const kRef = "http://ns.adobe.com/xap/1.0/sType/ResourceRef#";
// Ticks in one second. Seconds times kTPS gives ticks, and ticks * 25 / kTPS gives frames at 25
// per second.
const std::int64_t kTPS = qelchrono::XMPDocOpsTemporal::kTicksPerSecond;

// Returns the whole file byte for byte: binary mode and stream-buffer iterators skip no whitespace
// and convert no line ends. A file that can't be opened ends the process with status 1, so callers
// don't check for failure.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path);
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Best wall time of `reps` runs of op (setup runs before each, untimed).
double Best(int reps, const std::function<void()>& setup, const std::function<void()>& op) {
  // Larger than any real run, so the first measured time always replaces it. With reps of zero or
  // less neither setup nor op runs and this value is returned.
  double best = 1e300;
  for (int i = 0; i < reps; ++i) {
    // Setup finishes before the clock is read, so what it frees or resets stays out of the
    // measurement. Whatever op itself destroys at the end of its body is counted.
    setup();
    const auto start = std::chrono::steady_clock::now();
    op();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// Prints the single result line that is read from stdout. The strings are written as they are,
// without JSON escaping, so op and impl must stay plain words; nine decimals keep nanoseconds.
void Report(const std::string& op, const std::string& impl, double seconds, long items) {
  std::printf("{\"op\":\"%s\",\"impl\":\"%s\",\"seconds\":%.9f,\"items\":%ld}\n", op.c_str(), impl.c_str(), seconds,
              items);
}

// Owns one exempi string for its scope. It is passed by reference because a copy would hold the
// same pointer and free it a second time.
struct ExempiString {
  XmpStringPtr p = xmp_string_new();
  ~ExempiString() { xmp_string_free(p); }
  const char* c() const { return xmp_string_cstr(p); }
};

// Returns false when the property can't be read, which is how the loops over arrays find their
// end. One output string can serve many calls, but its earlier content must be used before the
// next one.
bool ExempiGet(XmpPtr xmp, const char* ns, const std::string& path, ExempiString& out) {
  return xmp_get_property(xmp, ns, path.c_str(), out.p, nullptr);
}

// Local names only; the reader puts "/xmpDM:" before each, giving for example
// "xmpDM:Tracks[1]/xmpDM:markers[3]/xmpDM:name".
const char* const kMarkerFields[] = {"startTime", "duration", "name", "comment", "guid", "type", "location"};

// Reads every field and cue point of the markers of the tracks at tracksPath
// (schema ns); returns the number of markers.
long ExempiReadMarkers(XmpPtr xmp, const char* ns, const std::string& tracksPath) {
  long markers = 0;
  ExempiString value;
  // XMP arrays count from 1, and no length is asked for: each loop goes up until an index can't be
  // read. An absent or empty track list therefore returns 0.
  for (int t = 1;; ++t) {
    const std::string track = tracksPath + "[" + std::to_string(t) + "]";
    if (!ExempiGet(xmp, ns, track, value)) break;
    ExempiGet(xmp, ns, track + "/xmpDM:frameRate", value);
    for (int m = 1;; ++m) {
      const std::string marker = track + "/xmpDM:markers[" + std::to_string(m) + "]";
      if (!ExempiGet(xmp, ns, marker, value)) break;
      ++markers;
      // The values are fetched only for the cost of fetching them. A marker that lacks some of
      // these fields still counts, since the results are ignored here.
      for (const char* field : kMarkerFields) ExempiGet(xmp, ns, marker + "/xmpDM:" + field, value);
      for (int c = 1;; ++c) {
        const std::string cue = marker + "/xmpDM:cuePointParams[" + std::to_string(c) + "]";
        // Reading the key doubles as the end test for the cue points, so no separate lookup of the
        // array item is made.
        if (!ExempiGet(xmp, ns, cue + "/xmpDM:key", value)) break;
        ExempiGet(xmp, ns, cue + "/xmpDM:value", value);
      }
    }
  }
  return markers;
}

// A small ingredient document with its own instance ID and 20 markers.
std::string IngredientText(int i) {
  // The number goes into both IDs, so ingredients made with different numbers are different
  // documents and each can be matched to its own pantry entry.
  std::string text =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\""
      " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
      "<xmpMM:InstanceID>xmp.iid:ingredient-" +
      std::to_string(i) + "</xmpMM:InstanceID><xmpMM:DocumentID>xmp.did:ingredient-" + std::to_string(i) +
      "</xmpMM:DocumentID><dc:format>video/quicktime</dc:format><xmpDM:Tracks><rdf:Bag><rdf:li "
      "rdf:parseType=\"Resource\"><xmpDM:trackName>Markers</xmpDM:trackName><xmpDM:frameRate>f25</xmpDM:frameRate>"
      "<xmpDM:markers><rdf:Seq>";
  for (int m = 1; m <= 20; ++m) {
    // Times are in frames at the track's f25. The last marker starts at 200 and ends at 205, or
    // 8.2 s, so all 20 lie inside the 10 s that the ingredients operation gives each clip.
    text += "<rdf:li rdf:parseType=\"Resource\"><xmpDM:startTime>" + std::to_string(m * 10) +
            "</xmpDM:startTime><xmpDM:duration>5</xmpDM:duration><xmpDM:name>M" + std::to_string(m) +
            "</xmpDM:name></rdf:li>";
  }
  return text + "</rdf:Seq></xmpDM:markers></rdf:li></rdf:Bag></xmpDM:Tracks></rdf:Description></rdf:RDF></x:xmpmeta>";
}

// A packet with `count` descriptions, each declaring prefix "p" for a URI
// of its own (from `firstURI` on).
std::string Redeclarations(long firstURI, long count) {
  // Redeclarations(5000, 1) yields one description binding p to urn:bench:ns:5000 with the value
  // "5000". As the URIs differ, the p:v properties of one packet are different properties despite
  // the shared prefix.
  std::string packet =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
  for (long i = firstURI; i < firstURI + count; ++i) {
    packet += "<rdf:Description rdf:about=\"\" xmlns:p=\"urn:bench:ns:" + std::to_string(i) + "\" p:v=\"" +
              std::to_string(i) + "\"/>";
  }
  return packet + "</rdf:RDF></x:xmpmeta>";
}

// Resident set size of this process, from /proc/self/statm.
long ResidentBytes() {
  // The first two numbers in statm are total and resident pages; the total is read only to get
  // past it. If the file can't be opened or parsed, the result is 0.
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  // Pages are counted as 4096 bytes each, so 2,560 resident pages give 10,485,760 bytes.
  return resident * 4096;
}

// Parses one packet and throws the tree away. Both branches build and free the tree inside the
// call, so a caller that times it measures the same full cycle for either library.
void ParseOnce(bool ours, const std::string& bytes) {
  if (ours) {
    SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
  } else {
    XmpPtr xmp = xmp_new_empty();
    if (!xmp_parse(xmp, bytes.data(), bytes.size())) std::fprintf(stderr, "exempi: parse failed\n");
    xmp_free(xmp);
  }
}

}  // namespace

// Runs the one operation named on the command line. The branch order matters: in the general parse
// and serialize branch an impl other than "ours" means exempi, so the bare XML layers, the memcpy
// floors and "fresh" have to be picked out before it.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: see the comment at the top of bench/exempi_compare.cpp\n");
    return 2;
  }
  const std::string op = argv[1];
  const std::string impl = argv[2];
  const bool ours = impl == "ours";
  // Left out, the repeat count is 1. The treemem, extract and probe operations and the fresh shape
  // of namespaces don't use it.
  const int reps = argc > 4 ? std::atoi(argv[4]) : 1;
  // Both toolkits are started whichever one is measured. This comes before the branches because
  // they create documents at once, and it keeps start-up cost out of the timings and out of the
  // treemem baseline.
  xmp_init();
  SXMPMeta::Initialize();
  auto nothing = [] {};

  if (op == "serialize" && (impl == "fresh" || impl == "memcpy-fresh")) {
    const std::string bytes = ReadFile(argv[3]);
    SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
    std::string out;
    double seconds = 0;
    if (impl == "fresh") {
      // Swapping with an empty string gives the old buffer away, so each timed run starts without
      // capacity. A clear() would normally keep the buffer and hide the cost of allocating it.
      seconds = Best(reps, [&] { std::string().swap(out); }, [&] { meta.SerializeToBuffer(&out); });
    } else {
      // Serialized once, untimed, to get the bytes that are then copied; the size reported below
      // is also taken from this string.
      meta.SerializeToBuffer(&out);
      char* copy = nullptr;
      // Each setup frees the copy made by the run before, which keeps freeing untimed. The first
      // call frees a null pointer, which does nothing, and the last copy is freed after the loop.
      seconds = Best(reps, [&] { std::free(copy); copy = nullptr; }, [&] {
        copy = static_cast<char*>(std::malloc(out.size()));
        if (copy == nullptr) std::abort();
        std::memcpy(copy, out.data(), out.size());
      });
      std::free(copy);
    }
    Report(op, impl, seconds, static_cast<long>(out.size()));
  } else if ((op == "parse" || op == "serialize") && (impl == "expat" || impl == "pugixml" || impl == "libxml2" ||
                                                impl == "memcpy")) {
    // Not const, because for serialize the input text is replaced by our output before the buffer
    // is sized and the items are counted.
    std::string bytes = ReadFile(argv[3]);
    if (op == "serialize") {  // the copy floor of our output
      SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
      bytes.clear();
      meta.SerializeToBuffer(&bytes);
    }
    double seconds = 0;
    // Allocated and filled before any timing, so the memcpy figure is the bare copy into memory
    // already in use, unlike memcpy-fresh.
    std::string buffer(bytes.size(), '\0');
    if (impl == "memcpy") {
      seconds = Best(reps, nothing, [&] { std::memcpy(&buffer[0], bytes.data(), bytes.size()); });
    } else if (impl == "expat") {
      seconds = Best(reps, nothing, [&] {
        // The namespace-aware parser joins URI and local name with this separator, and the triplet
        // setting adds the prefix. The byte 0x01 can't occur in XML 1.0 text, so it can't be
        // confused with part of a name.
        XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
        XML_SetReturnNSTriplet(parser, 1);
        if (XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK) {
          std::fprintf(stderr, "expat: parse failed\n");
        }
        XML_ParserFree(parser);
      });
    } else if (impl == "pugixml") {
      seconds = Best(reps, nothing, [&] {
        // Parsing in place overwrites the buffer, so each run needs a new copy of the text. The
        // copy is part of the timed work; the memcpy measurement shows how much of it that is.
        std::memcpy(&buffer[0], bytes.data(), bytes.size());
        pugi::xml_document doc;
        // The defaults drop whitespace-only text and processing instructions. Both are kept here,
        // so pugixml also builds nodes for the indentation and the packet wrapper of an XMP file.
        const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_pi;
        if (!doc.load_buffer_inplace(&buffer[0], buffer.size(), options, pugi::encoding_utf8)) {
          std::fprintf(stderr, "pugixml: parse failed\n");
        }
      });
    } else {
      seconds = Best(reps, nothing, [&] {
        xmlSAXHandler handler;
        // All callbacks stay null, so libxml2 parses without building a tree and freeing the
        // context is enough. The magic number marks the handler as SAX2, the namespace-aware
        // interface.
        std::memset(&handler, 0, sizeof handler);
        handler.initialized = XML_SAX2_MAGIC;
        xmlParserCtxtPtr context = xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        // The huge option lifts libxml2's built-in size limits, which large inputs would otherwise
        // hit; the other option forbids network access.
        xmlCtxtUseOptions(context, XML_PARSE_HUGE | XML_PARSE_NONET);
        // The context was created without data, so the whole document goes in as one chunk, and
        // the final 1 says that nothing follows.
        if (xmlParseChunk(context, bytes.data(), static_cast<int>(bytes.size()), 1) != 0) {
          std::fprintf(stderr, "libxml2: parse failed\n");
        }
        xmlFreeParserCtxt(context);
      });
    }
    Report(op, impl, seconds, static_cast<long>(bytes.size()));
  } else if (op == "parse" || op == "serialize") {
    const std::string bytes = ReadFile(argv[3]);
    double seconds = 0;
    long items = static_cast<long>(bytes.size());  // serialize: the output's size, as for the memcpy floor
    if (ours && op == "parse") {
      // The temporary document is destroyed at the end of the lambda, so the time covers parsing
      // and freeing, as it does on the exempi side.
      seconds = Best(reps, nothing, [&] { SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size())); });
    } else if (ours) {
      // Parsed once outside the timing; only the serialization is repeated.
      SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
      std::string out;
      // Clearing normally keeps the string's capacity, so runs after the first start with a buffer
      // already there. That is the difference from the "fresh" variant.
      seconds = Best(reps, [&] { out.clear(); }, [&] { meta.SerializeToBuffer(&out); });
      items = static_cast<long>(out.size());
    } else if (op == "parse") {
      seconds = Best(reps, nothing, [&] {
        XmpPtr xmp = xmp_new_empty();
        if (!xmp_parse(xmp, bytes.data(), bytes.size())) std::fprintf(stderr, "exempi: parse failed\n");
        xmp_free(xmp);
      });
    } else {
      XmpPtr xmp = xmp_new(bytes.data(), bytes.size());
      ExempiString out;
      seconds = Best(reps, nothing, [&] { xmp_serialize(xmp, out.p, 0, 0); });
      items = static_cast<long>(xmp_string_len(out.p));
      xmp_free(xmp);
    }
    Report(op, impl, seconds, items);
  } else if (op == "readall" || op == "writeall") {
    const std::string bytes = ReadFile(argv[3]);
    SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
    std::vector<boost::shared_ptr<qelchrono::Marker>> markers;
    // Read with our library for both implementations: the list is the input of writeall and gives
    // the item count, so both sides report the same number of items for a file.
    qelchrono::ReadAllMarkers(meta, markers);
    double seconds = 0;
    if (ours && op == "readall") {
      std::vector<boost::shared_ptr<qelchrono::Marker>> out;
      seconds = Best(reps, [&] { out.clear(); }, [&] { qelchrono::ReadAllMarkers(meta, out); });
    } else if (ours) {
      SXMPMeta target;
      // Each run writes into a new empty document; otherwise later runs would meet the markers of
      // the earlier ones.
      seconds = Best(reps, [&] { target = SXMPMeta(); }, [&] { qelchrono::WriteAllMarkers(markers, target, 25, 1); });
    } else if (op == "readall") {
      XmpPtr xmp = xmp_new(bytes.data(), bytes.size());
      seconds = Best(reps, nothing, [&] { ExempiReadMarkers(xmp, kDM, "xmpDM:Tracks"); });
      xmp_free(xmp);
    } else {
      using qelcore::utility::UTF16to8;
      XmpPtr xmp = nullptr;
      // Setup frees the previous run's document and makes an empty one, both untimed. It starts
      // from null, so the first call has nothing to free, and the last document is freed after the
      // loop.
      seconds = Best(reps, [&] { if (xmp) xmp_free(xmp); xmp = xmp_new_empty(); }, [&] {
        // Appending to an array that doesn't exist creates it with the given array form. The null
        // value with the struct flag adds an empty item, whose fields are then set through the
        // path [1].
        xmp_append_array_item(xmp, kDM, "xmpDM:Tracks", XMP_PROP_VALUE_IS_ARRAY, nullptr, XMP_PROP_VALUE_IS_STRUCT);
        xmp_set_property(xmp, kDM, "xmpDM:Tracks[1]/xmpDM:frameRate", "f25", 0);
        long i = 0;
        for (const auto& m : markers) {
          xmp_append_array_item(xmp, kDM, "xmpDM:Tracks[1]/xmpDM:markers", XMP_PROP_ARRAY_IS_ORDERED, nullptr,
                                XMP_PROP_VALUE_IS_STRUCT);
          // The index grows with each append and so names the item just added: the first marker's
          // name goes to "xmpDM:Tracks[1]/xmpDM:markers[1]/xmpDM:name".
          const std::string item = "xmpDM:Tracks[1]/xmpDM:markers[" + std::to_string(++i) + "]/xmpDM:";
          // Multiplying before dividing keeps parts of a second: 2 s becomes frame 50, and half a
          // second becomes 12, because integer division cuts off 12.5.
          xmp_set_property(xmp, kDM, (item + "startTime").c_str(),
                           std::to_string(m->GetStartTime().GetTicks() * 25 / kTPS).c_str(), 0);
          xmp_set_property(xmp, kDM, (item + "duration").c_str(),
                           std::to_string(m->GetDuration().GetTicks() * 25 / kTPS).c_str(), 0);
          xmp_set_property(xmp, kDM, (item + "name").c_str(), UTF16to8(m->GetName()).c_str(), 0);
          xmp_set_property(xmp, kDM, (item + "comment").c_str(), UTF16to8(m->GetComment()).c_str(), 0);
          xmp_set_property(xmp, kDM, (item + "guid").c_str(), m->GetMarkerID().c_str(), 0);
          // Counts anew for each marker. The cue point array is created by the first append, so a
          // marker without cue points gets none.
          int c = 0;
          for (const auto& cue : m->GetCuePointList()) {
            xmp_append_array_item(xmp, kDM, (item + "cuePointParams").c_str(), XMP_PROP_ARRAY_IS_ORDERED, nullptr,
                                  XMP_PROP_VALUE_IS_STRUCT);
            const std::string kv = item + "cuePointParams[" + std::to_string(++c) + "]/xmpDM:";
            xmp_set_property(xmp, kDM, (kv + "key").c_str(), UTF16to8(cue.GetKey()).c_str(), 0);
            xmp_set_property(xmp, kDM, (kv + "value").c_str(), UTF16to8(cue.GetValue()).c_str(), 0);
          }
        }
      });
      xmp_free(xmp);
    }
    Report(op, impl, seconds, static_cast<long>(markers.size()));
  } else if (op == "ingredients") {
    // Here the third argument is a number, not a file. Text that isn't a number gives 0, and then
    // only an empty document is built and saved.
    const int n = std::atoi(argv[3]);
    std::vector<std::string> texts;
    for (int i = 1; i <= n; ++i) texts.push_back(IngredientText(i));
    double seconds = 0;
    if (ours) {
      std::vector<SXMPMeta> ingredients;
      // The ingredients are parsed before the timing starts, so a run measures adding them and
      // saving, not reading them.
      for (const std::string& t : texts) ingredients.emplace_back(t.data(), static_cast<XMP_StringLen>(t.size()));
      seconds = Best(reps, nothing, [&] {
        // The document operations hold on to the address of top, so top is declared first and
        // outlives them. Both are new in each run, which stops ingredients from piling up across
        // repeats.
        SXMPMeta top;
        qelchrono::XMPDocOpsTemporal doc;
        doc.NewXMP(&top, "video/mp4", 0);
        for (int i = 0; i < n; ++i) {
          // Clips are laid end to end, 10 s each: the one with i = 3 goes in at 30 s. The exempi
          // side writes the same place in frames.
          doc.AddIngredientXMPTemporal(ingredients[i], i * 10 * kTPS, 25, 1, 10 * kTPS, 25, 1, 0, 25, 1, 10 * kTPS,
                                       25, 1, "clip.mov", "", "linear", false, true);
        }
        doc.PrepareForSave("video/mp4", 0);
        std::string out;
        top.SerializeToBuffer(&out);
      });
    } else {
      std::vector<XmpPtr> ingredients;
      for (const std::string& t : texts) ingredients.push_back(xmp_new(t.data(), t.size()));
      seconds = Best(reps, nothing, [&] {
        XmpPtr top = xmp_new_empty();
        ExempiString schema, path, value, out;
        for (int i = 0; i < n; ++i) {
          xmp_append_array_item(top, kMM, "xmpMM:Ingredients", XMP_PROP_VALUE_IS_ARRAY, nullptr,
                                XMP_PROP_VALUE_IS_STRUCT);
          const std::string item = "xmpMM:Ingredients[" + std::to_string(i + 1) + "]/stRef:";
          // The ID has to be stored in the new record before the pantry loop below, which reuses
          // the same string for the values it walks over.
          xmp_get_property(ingredients[i], kMM, "xmpMM:InstanceID", value.p, nullptr);
          xmp_set_property(top, kMM, (item + "instanceID").c_str(), value.c(), 0);
          xmp_set_property(top, kMM, (item + "fromPart").c_str(), "time:0f25d250f25", 0);
          // Start and length at 25 frames per second: i = 3 gives "time:750f25d250f25", which is
          // 30 s in and 10 s long.
          xmp_set_property(top, kMM, (item + "toPart").c_str(), ("time:" + std::to_string(i * 250) + "f25d250f25").c_str(), 0);
          xmp_set_property(top, kMM, (item + "filePath").c_str(), "clip.mov", 0);
          xmp_set_property(top, kMM, (item + "partMapping").c_str(), "linear", 0);
          // The pantry copy: every node of the ingredient, parents first.
          xmp_append_array_item(top, kMM, "xmpMM:Pantry", XMP_PROP_VALUE_IS_ARRAY, nullptr, XMP_PROP_VALUE_IS_STRUCT);
          // Ingredient and pantry entry share the number i + 1, which holds because each run
          // starts from an empty top document.
          const std::string entry = "xmpMM:Pantry[" + std::to_string(i + 1) + "]/";
          XmpIteratorPtr it = xmp_iterator_new(ingredients[i], nullptr, nullptr, XMP_ITER_PROPERTIES);
          uint32_t options = 0;
          while (xmp_iterator_next(it, schema.p, path.p, value.p, &options)) {
            // Only nodes with a path of their own can be placed below the entry; the properties of
            // a skipped node still arrive in later steps.
            if (xmp_string_len(path.p) == 0 || (options & 0x80000000UL)) continue;  // schema nodes
            const bool composite = (options & (XMP_PROP_VALUE_IS_STRUCT | XMP_PROP_VALUE_IS_ARRAY)) != 0;
            // The ingredient's path is appended to the entry, as in
            // "xmpMM:Pantry[2]/xmpDM:Tracks[1]/xmpDM:trackName". Structs and arrays are set empty
            // with their form flags, so the parent exists with the right kind when its children
            // follow; other option bits are masked out.
            xmp_set_property(top, kMM, (entry + path.c()).c_str(), composite ? "" : value.c(),
                             options & (XMP_PROP_VALUE_IS_STRUCT | XMP_PROP_VALUE_IS_ARRAY | XMP_PROP_ARRAY_IS_ORDERED));
          }
          xmp_iterator_free(it);
        }
        xmp_serialize(top, out.p, 0, 0);
        xmp_free(top);
      });
      // Freed only here, since all runs read from the same parsed ingredients.
      for (XmpPtr x : ingredients) xmp_free(x);
    }
    Report(op, impl, seconds, n);
  } else if (op == "collect") {
    const std::string bytes = ReadFile(argv[3]);
    // Assigned afresh in each run, so the reported count is that of the last run and not a sum
    // over the repeats.
    long found = 0;
    double seconds = 0;
    if (ours) {
      SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
      seconds = Best(reps, nothing, [&] {
        // The collector is built and destroyed inside the lambda, so both are part of the measured
        // time.
        qelchrono::XMPTemporalMetadataCollector collector(meta, 0, qelchrono::XMPDocOpsTemporal::kTimeUnspecified);
        found = static_cast<long>(collector.GetXMPTemporalMetadataInfoCollection().size());
      });
    } else {
      XmpPtr xmp = xmp_new(bytes.data(), bytes.size());
      seconds = Best(reps, nothing, [&] {
        ExempiString value;
        // Maps each instance ID to its place in the pantry, which saves a scan of the pantry per
        // ingredient. Building it is timed as part of collecting. If an ID occurs twice, emplace
        // keeps the first entry.
        std::map<std::string, int> pantry;
        for (int i = 1;; ++i) {
          if (!ExempiGet(xmp, kMM, "xmpMM:Pantry[" + std::to_string(i) + "]/xmpMM:InstanceID", value)) break;
          pantry.emplace(value.c(), i);
        }
        found = ExempiReadMarkers(xmp, kDM, "xmpDM:Tracks");
        for (int i = 1;; ++i) {
          const std::string item = "xmpMM:Ingredients[" + std::to_string(i) + "]/stRef:";
          if (!ExempiGet(xmp, kMM, item + "instanceID", value)) break;
          // Looked up before the part fields are read, because those reads overwrite value, which
          // still holds the instance ID here.
          const auto entry = pantry.find(value.c());
          ExempiGet(xmp, kMM, item + "fromPart", value);
          ExempiGet(xmp, kMM, item + "toPart", value);
          // An ingredient without a pantry entry still costs its part reads but adds no markers.
          if (entry == pantry.end()) continue;
          // Only the top document's own ingredients are followed, not those inside pantry entries.
          // Two ingredients naming the same document read and count its markers twice.
          found += ExempiReadMarkers(xmp, kMM, "xmpMM:Pantry[" + std::to_string(entry->second) + "]/xmpDM:Tracks");
        }
      });
      xmp_free(xmp);
    }
    Report(op, impl, seconds, found);
  } else if (op == "extract") {
    // The whole job of a marker extractor, like `exiftool -j` on the file:
    // read it, parse it, read the markers and print them as JSON.
    using qelcore::utility::UTF16to8;
    const std::string bytes = ReadFile(argv[3]);
    SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
    std::vector<boost::shared_ptr<qelchrono::Marker>> markers;
    qelchrono::ReadAllMarkers(meta, markers);
    // The opening bracket makes the length 1, and the loop uses that: a length above 1 means a
    // marker was already written and a comma is due. Without markers the output is "[", a newline
    // and "]".
    std::string out = "[";
    for (const auto& m : markers) {
      out += out.size() > 1 ? ",\n{" : "\n{";
      // Start and duration are printed as raw ticks, not as frames or seconds.
      out += "\"id\":\"" + m->GetMarkerID() + "\",\"start\":" + std::to_string(m->GetStartTime().GetTicks()) +
             ",\"duration\":" + std::to_string(m->GetDuration().GetTicks()) + ",\"name\":\"" + UTF16to8(m->GetName()) +
             "\",\"comment\":\"" + UTF16to8(m->GetComment()) + "\",\"cues\":{";
      bool first = true;
      for (const auto& cue : m->GetCuePointList()) {
        out += (first ? "\"" : ",\"") + UTF16to8(cue.GetKey()) + "\":\"" + UTF16to8(cue.GetValue()) + "\"";
        first = false;
      }
      out += "}}";
    }
    out += "\n]\n";
    // Written in one call with its explicit length. No result line follows, so stdout holds
    // nothing but the marker array.
    std::fwrite(out.data(), 1, out.size(), stdout);
  } else if (op == "treemem") {
    const std::string bytes = ReadFile(argv[3]);
    // Taken after the file is in memory, so its text isn't counted as part of the tree. There is
    // just one parse: a second could reuse memory freed by the first and show too little growth.
    const long before = ResidentBytes();
    long after = 0;
    if (ours) {
      SXMPMeta meta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
      // Measured while the document is still alive; after the closing brace its memory may already
      // have been given back.
      after = ResidentBytes();
    } else {
      XmpPtr xmp = xmp_new(bytes.data(), bytes.size());
      after = ResidentBytes();
      xmp_free(xmp);
    }
    std::printf("{\"op\":\"%s\",\"impl\":\"%s\",\"seconds\":0,\"items\":%ld,\"tree_bytes\":%ld}\n", op.c_str(),
                impl.c_str(), static_cast<long>(bytes.size()), after - before);
  } else if (op == "namespaces") {
    // Any shape other than "redeclare" runs the packets with fresh URIs.
    const std::string shape = argv[3];
    if (shape == "redeclare") {
      constexpr long kURIs = 20000;
      const std::string bytes = Redeclarations(0, kURIs);
      const double seconds = Best(reps, nothing, [&] { ParseOnce(ours, bytes); });
      Report(op, impl, seconds, kURIs);
    } else {
      constexpr long kPackets = 25000;
      constexpr long kBlock = 5000;
      double first = 0, last = 0;
      // Five blocks of 5,000 packets. The numbering runs on across blocks, so block 2 with i = 7
      // uses URI 10007 and none comes back. If parsing slows down as the process meets more
      // namespaces, the last block takes longer than the first.
      for (long block = 0; block < kPackets / kBlock; ++block) {
        std::vector<std::string> packets;
        // The block's packets are all built before its clock starts, so only parsing is timed.
        for (long i = 0; i < kBlock; ++i) packets.push_back(Redeclarations(block * kBlock + i, 1));
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& packet : packets) ParseOnce(ours, packet);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (block == 0) first = took.count();
        last = took.count();
      }
      std::printf("{\"op\":\"%s\",\"impl\":\"%s\",\"seconds\":%.9f,\"first\":%.9f,\"items\":%ld}\n", op.c_str(),
                  impl.c_str(), last, first, kBlock);
    }
  } else if (op == "probe") {
    const std::string bytes = ReadFile(argv[3]);
    // Runs one stage and prints its count and time, or the XMP_Error it raised. The result says
    // whether the stage got through; exceptions of other types are not caught here.
    auto step = [](const char* what, const std::function<long()>& f) {
      const auto start = std::chrono::steady_clock::now();
      try {
        const long n = f();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%s: ok, %ld (%.2f s)\n", what, n, took.count());
        return true;
      } catch (const XMP_Error& e) {
        std::printf("%s: XMP_Error %d \"%s\"\n", what, e.GetID(), e.GetErrMsg());
        return false;
      }
    };
    // Declared outside the steps because the parse fills it and the later ones read it.
    SXMPMeta meta;
    // The other steps run only if the parse succeeded. Their own results are ignored, so one that
    // raises an error doesn't stop those after it.
    if (step("parse (bytes)", [&] {
          meta.ParseFromBuffer(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
          return static_cast<long>(bytes.size());
        })) {
      step("ReadAllMarkers (markers)", [&] {
        std::vector<boost::shared_ptr<qelchrono::Marker>> markers;
        qelchrono::ReadAllMarkers(meta, markers);
        return static_cast<long>(markers.size());
      });
      step("document ingredients + pantry entries", [&] {
        qelchrono::XMPDocOpsTemporal doc;
        doc.OpenXMP(&meta, "", 0);
        long n = static_cast<long>(std::distance(doc.IngredientListIteratorBegin(), doc.IngredientListIteratorEnd()));
        n += static_cast<long>(std::distance(doc.PantryListIteratorBegin(), doc.PantryListIteratorEnd()));
        return n;
      });
      step("collector records", [&] {
        qelchrono::XMPTemporalMetadataCollector collector(meta, 0, qelchrono::XMPDocOpsTemporal::kTimeUnspecified);
        return static_cast<long>(collector.GetXMPTemporalMetadataInfoCollection().size());
      });
    }
  } else {
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    return 2;
  }
  // The documents were local to the branches above and are gone by now, so neither toolkit is shut
  // down while one of its objects is alive.
  SXMPMeta::Terminate();
  xmp_terminate();
  return 0;
}
