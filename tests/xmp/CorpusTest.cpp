// The shared corpus, when it is present: every valid file parses,
// serializes and parses back to the same tree; our reading (and exempi's
// reading of what we write) agrees with exempi's reading of the original;
// malformed and hostile files give XMP_Error or, where SOURCES.md shows them
// to be well-formed XMP, parse.

#include <gtest/gtest.h>

#include <exempi/xmp.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CorpusLocation.h"
#include "XMPTestSupport.h"

namespace {

namespace fs = std::filesystem;
const std::string kCorpus = qelchrono_test_support::CorpusDir();

// kind of every corpus file, read from the tables of SOURCES.md ("valid",
// "malformed", "hostile"); clients/ files are all valid.
std::map<std::string, std::string> CorpusKinds() {
  std::map<std::string, std::string> kinds;
  std::istringstream in(xmptest::ReadFile(kCorpus + "/SOURCES.md"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| public/", 0) != 0 && line.rfind("| synthetic/", 0) != 0 && line.rfind("| clients/", 0) != 0) {
      continue;
    }
    std::vector<std::string> cells;
    std::stringstream row(line.substr(1));
    std::string cell;
    while (std::getline(row, cell, '|')) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    if (cells.size() < 3) continue;
    if (line.rfind("| public/", 0) == 0) {
      kinds[cells[0]] = cells[4];
    } else if (line.rfind("| synthetic/", 0) == 0) {
      kinds[cells[0]] = cells[1];
    } else {
      kinds[cells[0]] = "valid";
    }
  }
  return kinds;
}

// Malformed or hostile files that are nonetheless well-formed XML and legal
// enough XMP for an XMP reader to accept; SOURCES.md records that exempi
// parses each of them. Parsing them without error is the right answer.
const std::set<std::string> kAcceptedDespiteKind = {
    // x and rdf namespaces are " ": no rdf:RDF element, so no properties.
    "public/exiv2/issue_1901_poc1.xmp", "public/exiv2/issue_1901_poc2.xmp", "public/exiv2/issue_1901_poc3.xmp",
    "public/exiv2/issue_1901_poc4.xmp", "public/exiv2/issue_1954_poc.xmp",
    // Odd values (BOM text, "&" as a namespace URI, 2^64) in well-formed RDF.
    "public/exiv2/issue_3519_poc.xmp",
    // A stylesheet processing instruction: ignored, never fetched.
    "public/twelvemonkeys/xmp-jpeg-xxe-no-doctype.xml",
    // x:xmpmeta without rdf:RDF: an empty packet.
    "public/pdfbox/invalidroot.xml", "public/pdfbox/noroot.xml",
    // A packet header without trailer: the XML itself is complete.
    "public/pdfbox/noxpacketend.xml",
    // RDF/XML beyond strict XMP (rdf:nodeID, an rdf:about URL on one
    // Description only, unusual prefixes) that still maps onto XMP nodes.
    "public/exiftool/XMP3.xmp",
    // The second rdf:RDF is ignored, as XMP readers do.
    "public/pdfbox/tworoot.xml",
};

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kCorpus)) {
    if (!entry.is_regular_file() || entry.path().filename() == "SOURCES.md") continue;
    files.push_back(fs::relative(entry.path(), kCorpus).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

SXMPMeta Parse(const std::string& bytes) {
  return SXMPMeta(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
}

TEST(CorpusTest, EveryFileIsClassified) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  const auto kinds = CorpusKinds();
  for (const auto& file : CorpusFiles()) EXPECT_EQ(kinds.count(file), 1u) << file;
}

TEST(CorpusTest, ValidFilesRoundTrip) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  const auto kinds = CorpusKinds();
  for (const auto& file : CorpusFiles()) {
    if (kinds.at(file) != "valid") continue;
    SCOPED_TRACE(file);
    try {
      const SXMPMeta meta = Parse(xmptest::ReadFile(kCorpus + "/" + file));
      for (XMP_OptionBits options : {XMP_OptionBits(0), kXMP_OmitPacketWrapper}) {
        std::string packet;
        meta.SerializeToBuffer(&packet, options);
        const SXMPMeta back = Parse(packet);
        EXPECT_EQ(xmptest::Flatten(back), xmptest::Flatten(meta));
      }
    } catch (const XMP_Error& e) {
      ADD_FAILURE() << "XMP_Error " << e.GetID() << ": " << e.GetErrMsg();
    }
  }
}

TEST(CorpusTest, MalformedAndHostileFilesFailCleanly) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  const auto kinds = CorpusKinds();
  for (const auto& file : CorpusFiles()) {
    if (kinds.at(file) == "valid") continue;
    SCOPED_TRACE(file);
    const std::string bytes = xmptest::ReadFile(kCorpus + "/" + file);
    SXMPMeta meta;
    meta.SetProperty(kXMP_NS_XMP, "Label", "before");
    try {
      meta.ParseFromBuffer(bytes.data(), static_cast<XMP_StringLen>(bytes.size()));
      EXPECT_EQ(kAcceptedDespiteKind.count(file), 1u) << "parsed without error";
    } catch (const XMP_Error& e) {
      EXPECT_EQ(kAcceptedDespiteKind.count(file), 0u) << "XMP_Error " << e.GetID() << ": " << e.GetErrMsg();
      EXPECT_TRUE(e.GetID() >= kXMPErr_BadXML && e.GetID() <= kXMPErr_BadUnicode) << e.GetID();
      EXPECT_NE(std::string(e.GetErrMsg()).find("line "), std::string::npos) << e.GetErrMsg();
      EXPECT_TRUE(meta.DoesPropertyExist(kXMP_NS_XMP, "Label"));  // unchanged
    }
  }
}

// ---- conformance with exempi

using Triple = std::tuple<std::string, std::string, std::string>;  // namespace, path, value

// Paths are compared with each prefix replaced by its namespace URI: prefixes
// of namespaces a file brings are each registry's own choice.
template <class PrefixToURI>
std::string NormalizePath(const std::string& path, PrefixToURI uriOf) {
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    const size_t colon = path.find(':', i);
    if (colon == std::string::npos) {
      out.append(path, i, std::string::npos);
      break;
    }
    size_t start = colon;
    while (start > i && path[start - 1] != '/' && path[start - 1] != '?' && path[start - 1] != '[') --start;
    out.append(path, i, start - i);
    out += "{" + uriOf(path.substr(start, colon - start)) + "}";
    i = colon + 1;
  }
  return out;
}

std::set<Triple> OurTriples(const SXMPMeta& meta) {
  std::set<Triple> triples;
  for (const auto& row : xmptest::Flatten(meta)) {
    if (row.options & (kXMP_SchemaNode | kXMP_PropCompositeMask)) continue;
    triples.emplace(row.ns, NormalizePath(row.path, [](const std::string& p) {
                      std::string uri;
                      SXMPMeta::GetNamespaceURI(p.c_str(), &uri);
                      return uri;
                    }),
                    row.value);
  }
  return triples;
}

// What exempi is documented (and observed) to do on top of reading the RDF,
// removed from both readings before they are compared:
//  * it folds a few legacy alias properties into their base property and
//    drops the alias when both exist (exif:DateTimeDigitized -> xmp:CreateDate,
//    tiff:Software -> xmp:CreatorTool, tiff:DateTime -> xmp:ModifyDate);
//  * it turns dc:title, dc:description and dc:rights that are not alt-text
//    into alt-text ("x-default" / "x-repair" items): those three properties
//    are left out when our reading of them is not alt-text;
//  * it makes xmpMM:InstanceID out of an rdf:about="uuid:..." attribute;
//  * in an alt-text array of exactly two items, one of them x-default, it
//    reports the x-default value for the other item too: the value of the
//    other item is not compared.
struct Normalizer {
  std::set<std::string> skippedPrefixes;  // normalized paths left out
  std::set<std::string> twinItems;        // normalized item paths compared without value

  explicit Normalizer(const SXMPMeta& ours) {
    const std::string dc = "{" + std::string(kXMP_NS_DC) + "}";
    for (const char* name : {"title", "description", "rights"}) {
      XMP_OptionBits options = 0;
      if (ours.GetProperty(kXMP_NS_DC, name, nullptr, &options) && !(options & kXMP_PropArrayIsAltText)) {
        skippedPrefixes.insert(dc + name);
      }
    }
    skippedPrefixes.insert("{" + std::string(kXMP_NS_XMP_MM) + "}InstanceID");
    for (const auto& row : xmptest::Flatten(ours)) {
      if (!(row.options & kXMP_PropArrayIsAltText)) continue;
      SXMPMeta copy = ours;
      if (copy.CountArrayItems(row.ns.c_str(), row.path.c_str()) != 2) continue;
      std::string lang1, lang2;
      copy.GetQualifier(row.ns.c_str(), (row.path + "[1]").c_str(), kXMP_NS_XML, "lang", &lang1, nullptr);
      copy.GetQualifier(row.ns.c_str(), (row.path + "[2]").c_str(), kXMP_NS_XML, "lang", &lang2, nullptr);
      const std::string other = lang1 == "x-default" ? "[2]" : lang2 == "x-default" ? "[1]" : "";
      if (!other.empty()) {
        twinItems.insert(NormalizePath(row.path + other, [](const std::string& p) {
          std::string uri;
          SXMPMeta::GetNamespaceURI(p.c_str(), &uri);
          return uri;
        }));
      }
    }
  }

  std::set<Triple> Apply(const std::set<Triple>& in) const {
    static const std::pair<std::string, std::string> kAliases[] = {
        {"{http://ns.adobe.com/exif/1.0/}DateTimeDigitized", "{http://ns.adobe.com/xap/1.0/}CreateDate"},
        {"{http://ns.adobe.com/tiff/1.0/}Software", "{http://ns.adobe.com/xap/1.0/}CreatorTool"},
        {"{http://ns.adobe.com/tiff/1.0/}DateTime", "{http://ns.adobe.com/xap/1.0/}ModifyDate"},
    };
    std::set<std::string> paths;
    for (const Triple& t : in) paths.insert(std::get<1>(t));
    std::set<Triple> out;
    for (Triple t : in) {
      std::string& path = std::get<1>(t);
      bool skip = false;
      for (const auto& prefix : skippedPrefixes) skip = skip || path.rfind(prefix, 0) == 0;
      if (skip) continue;
      if (twinItems.count(path)) std::get<2>(t) = "<x-default twin>";
      for (const auto& alias : kAliases) {
        if (path == alias.first && paths.count(alias.second)) skip = true;
        if (path == alias.first) {
          path = alias.second;
          std::get<0>(t) = "http://ns.adobe.com/xap/1.0/";
        }
      }
      if (!skip) out.insert(t);
    }
    return out;
  }
};

struct ExempiString {
  XmpStringPtr s = xmp_string_new();
  ~ExempiString() { xmp_string_free(s); }
  std::string str() const { return xmp_string_cstr(s); }
};

// nullopt-like: false when exempi rejects the bytes.
bool ExempiTriples(const std::string& bytes, std::set<Triple>* triples) {
  XmpPtr xmp = xmp_new_empty();
  const bool ok = xmp_parse(xmp, bytes.data(), bytes.size());
  if (ok) {
    XmpIteratorPtr it = xmp_iterator_new(xmp, nullptr, nullptr, XMP_ITER_PROPERTIES);
    ExempiString schema, path, value;
    uint32_t options = 0;
    while (xmp_iterator_next(it, schema.s, path.s, value.s, &options)) {
      if (options & (0x80000000u | XMP_PROP_COMPOSITE_MASK)) continue;
      triples->emplace(schema.str(), NormalizePath(path.str(), [](const std::string& p) {
                         ExempiString uri;
                         xmp_prefix_namespace_uri(p.c_str(), uri.s);
                         return uri.str();
                       }),
                       value.str());
    }
    xmp_iterator_free(it);
  }
  xmp_free(xmp);
  return ok;
}

// exempi reads a bare rdf:RDF (no x:xmpmeta) as empty; SOURCES.md records
// that it reads such files fully once they are wrapped, so they are wrapped
// before exempi sees them.
std::string WrapBareRDF(const std::string& bytes) {
  if (bytes.find("xmpmeta") != std::string::npos) return bytes;
  size_t start = bytes.find("<rdf:RDF");
  if (start == std::string::npos) return bytes;
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + bytes.substr(start) + "</x:xmpmeta>";
}

// What one set holds and the other lacks, for readable failures.
std::string Difference(const std::set<Triple>& ours, const std::set<Triple>& reference) {
  std::ostringstream out;
  for (const auto& t : ours)
    if (!reference.count(t)) out << "  only ours:   " << std::get<1>(t) << " = '" << std::get<2>(t) << "'\n";
  for (const auto& t : reference)
    if (!ours.count(t)) out << "  only exempi: " << std::get<1>(t) << " = '" << std::get<2>(t) << "'\n";
  return out.str();
}

TEST(CorpusTest, AgreesWithExempi) {
  QELCHRONO_SKIP_WITHOUT_CORPUS();
  ASSERT_TRUE(xmp_init());
  const auto kinds = CorpusKinds();
  for (const auto& file : CorpusFiles()) {
    if (kinds.at(file) != "valid") continue;
    SCOPED_TRACE(file);
    const std::string bytes = xmptest::ReadFile(kCorpus + "/" + file);
    std::set<Triple> reference;
    ASSERT_TRUE(ExempiTriples(WrapBareRDF(bytes), &reference));
    try {
      const SXMPMeta meta = Parse(bytes);
      const Normalizer normalize(meta);
      reference = normalize.Apply(reference);
      const std::set<Triple> ours = normalize.Apply(OurTriples(meta));
      EXPECT_TRUE(ours == reference) << "our reading:\n" << Difference(ours, reference);
      std::string packet;
      meta.SerializeToBuffer(&packet);
      std::set<Triple> theirs;
      ASSERT_TRUE(ExempiTriples(packet, &theirs)) << packet.substr(0, 2000);
      theirs = normalize.Apply(theirs);
      EXPECT_TRUE(theirs == reference) << "exempi's reading of what we wrote:\n" << Difference(theirs, reference);
    } catch (const XMP_Error& e) {
      ADD_FAILURE() << "XMP_Error " << e.GetID() << ": " << e.GetErrMsg();
    }
  }
  xmp_terminate();
}

}  // namespace
