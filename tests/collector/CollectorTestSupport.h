/*
 * Turns nested spec structs into XMP packets and flattens the collector's results into plain
 * records that tests can compare and print. The top document and its pantry entries are written by
 * the same body writer, the toolkit parses the finished text, and the collector then runs over the
 * parsed metadata. Its records are copied out in iteration order, so the expected lists in the
 * tests check order as well as content. Values go into the packet as raw text, so a value must
 * already be valid XML content.
 */
#ifndef QELCHRONO_TESTS_COLLECTOR_COLLECTORTESTSUPPORT_H
#define QELCHRONO_TESTS_COLLECTOR_COLLECTORTESTSUPPORT_H

// Small compositions for the collector tests, written as XMP text and parsed
// by the toolkit: a top document with tracks and ingredients, and pantry
// entries for the ingredients (each with its own tracks and ingredients).
// Times in marker texts and parts are whole seconds unless a rate is given.

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <qelchrono/XMPTemporalMetadataCollector.h>
#include <xmptoolkit/XMP.h>

namespace collector_test {

// A frame is a whole number of ticks at common rates, 10160640000 at 25 fps and 8467200000 at 30
// fps, so frame times can be compared for exact equality.
constexpr std::int64_t kTicksPerSecond = 254016000000;
// As a duration this means a window without an end. It is odd while kTicksPerSecond is even, so
// Seconds() cannot produce it by accident.
constexpr std::int64_t kUnspecified = INT64_MAX;
// The product fits in 64 bits up to 36310201 seconds; larger arguments overflow.
constexpr std::int64_t Seconds(std::int64_t s) { return s * kTicksPerSecond; }

// Trailing arguments may be left off: {"5", "10", "left"} sets start, duration and name and leaves
// the GUID and the cue points empty.
struct MarkerSpec {
  MarkerSpec(std::string s, std::string d = "", std::string n = "", std::string g = "",
             std::vector<std::pair<std::string, std::string>> cues = {})
      : start(std::move(s)), duration(std::move(d)), name(std::move(n)), guid(std::move(g)),
        cuePoints(std::move(cues)) {}
  // A plain number counts in the track's rate: with frame rate "f25" the text "50" is read as 2
  // seconds.
  std::string start;
  std::string duration;  // omitted when empty
  std::string name;
  // When empty, no GUID is written, which lets a "marker_guid" cue point supply the marker ID.
  std::string guid;
  // Key and value pairs in document order; a key may occur more than once.
  std::vector<std::pair<std::string, std::string>> cuePoints;
};

struct TrackSpec {
  std::string name;
  std::string frameRate;  // omitted when empty
  std::vector<MarkerSpec> markers;
};

// The instance ID is what refers to a pantry entry. Nothing here checks that the pantry passed
// along contains it.
struct IngredientSpec {
  IngredientSpec(std::string id, std::string from = "", std::string to = "", std::string mapping = "",
                 std::string mask = "")
      : instanceID(std::move(id)), fromPart(std::move(from)), toPart(std::move(to)),
        partMapping(std::move(mapping)), maskMarkers(std::move(mask)) {}
  std::string instanceID;
  std::string fromPart;     // omitted when empty
  std::string toPart;       // omitted when empty
  std::string partMapping;  // omitted when empty
  std::string maskMarkers;  // omitted when empty
};

struct DocumentSpec {
  DocumentSpec(std::string id, std::vector<TrackSpec> t = {}, std::vector<IngredientSpec> i = {})
      : instanceID(std::move(id)), tracks(std::move(t)), ingredients(std::move(i)) {}
  std::string instanceID;
  std::vector<TrackSpec> tracks;
  std::vector<IngredientSpec> ingredients;
};

// An empty value writes nothing, so a spec can express an absent property but not one present with
// empty text. The name must carry a prefix that CompositionText declares.
inline void AppendElement(std::string* out, const char* name, const std::string& value) {
  if (value.empty()) return;
  *out += '<';
  *out += name;
  *out += '>';
  *out += value;
  *out += "</";
  *out += name;
  *out += '>';
}

// The fields of a document (tracks and ingredients), as the top description
// or a pantry item holds them.
inline void AppendDocumentBody(std::string* out, const DocumentSpec& doc) {
  AppendElement(out, "xmpMM:InstanceID", doc.instanceID);
  if (!doc.tracks.empty()) {
    *out += "<xmpDM:Tracks><rdf:Bag>";
    for (const TrackSpec& track : doc.tracks) {
      *out += "<rdf:li rdf:parseType=\"Resource\">";
      AppendElement(out, "xmpDM:trackName", track.name);
      AppendElement(out, "xmpDM:frameRate", track.frameRate);
      *out += "<xmpDM:markers><rdf:Seq>";
      // A track without markers still gets its empty sequence, whereas the cue point array below
      // is left out when there is nothing to put in it.
      for (const MarkerSpec& marker : track.markers) {
        *out += "<rdf:li rdf:parseType=\"Resource\">";
        AppendElement(out, "xmpDM:startTime", marker.start);
        AppendElement(out, "xmpDM:duration", marker.duration);
        AppendElement(out, "xmpDM:name", marker.name);
        AppendElement(out, "xmpDM:guid", marker.guid);
        if (!marker.cuePoints.empty()) {
          *out += "<xmpDM:cuePointParams><rdf:Seq>";
          for (const auto& cue : marker.cuePoints) {
            *out += "<rdf:li rdf:parseType=\"Resource\">";
            AppendElement(out, "xmpDM:key", cue.first);
            AppendElement(out, "xmpDM:value", cue.second);
            *out += "</rdf:li>";
          }
          *out += "</rdf:Seq></xmpDM:cuePointParams>";
        }
        *out += "</rdf:li>";
      }
      *out += "</rdf:Seq></xmpDM:markers></rdf:li>";
    }
    *out += "</rdf:Bag></xmpDM:Tracks>";
  }
  if (!doc.ingredients.empty()) {
    *out += "<xmpMM:Ingredients><rdf:Bag>";
    for (const IngredientSpec& ingredient : doc.ingredients) {
      *out += "<rdf:li rdf:parseType=\"Resource\">";
      AppendElement(out, "stRef:instanceID", ingredient.instanceID);
      AppendElement(out, "stRef:fromPart", ingredient.fromPart);
      AppendElement(out, "stRef:toPart", ingredient.toPart);
      AppendElement(out, "stRef:partMapping", ingredient.partMapping);
      AppendElement(out, "stRef:maskMarkers", ingredient.maskMarkers);
      *out += "</rdf:li>";
    }
    *out += "</rdf:Bag></xmpMM:Ingredients>";
  }
}

// The namespaces are declared once on the outer description and so cover the nested pantry items
// too. The top document's fields stand directly in that description, while each pantry entry is
// wrapped in a list item.
inline std::string CompositionText(const DocumentSpec& top, const std::vector<DocumentSpec>& pantry) {
  std::string out =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
      "<rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
      " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
      " xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\">";
  AppendDocumentBody(&out, top);
  if (!pantry.empty()) {
    out += "<xmpMM:Pantry><rdf:Bag>";
    for (const DocumentSpec& entry : pantry) {
      out += "<rdf:li rdf:parseType=\"Resource\">";
      AppendDocumentBody(&out, entry);
      out += "</rdf:li>";
    }
    out += "</rdf:Bag></xmpMM:Pantry>";
  }
  out += "</rdf:Description></rdf:RDF></x:xmpmeta>";
  return out;
}

// The constructor parses the packet at once, so the local text is needed only until it returns.
inline SXMPMeta Composition(const DocumentSpec& top, const std::vector<DocumentSpec>& pantry = {}) {
  const std::string text = CompositionText(top, pantry);
  return SXMPMeta(text.data(), static_cast<XMP_StringLen>(text.size()));
}

// Reads in binary mode so the parser gets the file's bytes unchanged. A path that cannot be opened
// gives an empty packet.
inline SXMPMeta ParseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  const std::string packet = content.str();
  return SXMPMeta(packet.data(), static_cast<XMP_StringLen>(packet.size()));
}

// One collected record in a form that compares well: which record, where on
// the top time line (clipped), its mapped start and duration and its mapping.
struct Found {
  std::int64_t key;
  std::string name;  // marker name, or "Base Document" / "ComponentMetadata"
  std::string instanceID;
  std::int64_t clippedStart;
  std::int64_t clippedDuration;
  std::string mapping;

  bool operator==(const Found& other) const {
    return key == other.key && name == other.name && instanceID == other.instanceID &&
           clippedStart == other.clippedStart && clippedDuration == other.clippedDuration &&
           mapping == other.mapping;
  }
};

// GoogleTest prints failed comparisons through this operator, which it finds because it shares
// Found's namespace.
inline std::ostream& operator<<(std::ostream& out, const Found& f) {
  return out << "{key " << f.key << ", '" << f.name << "', '" << f.instanceID << "', clipped " << f.clippedStart
             << " +" << f.clippedDuration << ", '" << f.mapping << "'}";
}

// Copies every value, so the result may outlive the collector. Each record must have the three
// text fields set, since their pointers are dereferenced directly.
inline std::vector<Found> Collected(const qelchrono::XMPTemporalMetadataCollector& collector) {
  using Info = qelchrono::XMPTemporalMetadataInfo;
  std::vector<Found> found;
  for (const auto& entry : collector.GetXMPTemporalMetadataInfoCollection()) {
    const Info& info = entry.second;
    found.push_back(Found{entry.first, *info.GetMarkerFieldPtr(Info::kInfoField_Name),
                          *info.GetMarkerFieldPtr(Info::kInfoField_ReportedContainingInstanceID),
                          info.GetReportedClippedStartTime(), info.GetReportedClippedDuration(),
                          *info.GetMarkerFieldPtr(Info::kInfoField_ReportedPartMapping)});
  }
  return found;
}

// The temporary collector lives until Collected has returned its copies.
inline std::vector<Found> Collect(unsigned char options, const SXMPMeta& xmp, std::int64_t start,
                                  std::int64_t duration) {
  return Collected(qelchrono::XMPTemporalMetadataCollector(options, xmp, start, duration));
}

// Only the marker names, in result order.
inline std::vector<std::string> Names(const std::vector<Found>& found) {
  std::vector<std::string> names;
  for (const Found& f : found) names.push_back(f.name);
  return names;
}

}  // namespace collector_test

#endif
