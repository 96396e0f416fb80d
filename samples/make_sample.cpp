// Builds the bundled sample composition through the library's public
// interface and writes it as an XMP sidecar:
//
//   make_sample samples/sequence.xmp
//
// "Coastline" (a 25 fps sequence) is built from three clips:
//   0 s - 8 s    "Beach walk" (29.97 fps), seconds 2-10 played backwards
//   8 s - 28 s   "Surf session" (25 fps), seconds 4-14 slowed to half speed
//   28 s - 48 s  "Interview: Ana" (25 fps), seconds 0-20, which itself holds
//                "Drone flyover" (29.97 fps) at its seconds 8-14
// Every document carries markers with cue points and keywords. Identifiers
// are fixed and the history is left out, so the output is the same on
// every run.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <qelchrono/qelchrono.h>

namespace {

using qelchrono::XMPCuePointParam;
using qelchrono::XMPDocOpsTemporal;
using qelchrono::XMPKeywordData;
using qelchrono::XMPKeywordExtension;
using qelchrono::XMPQELTagDescription;
using qelchrono::XMPTemporalMetadataInfo;
using qelchrono::XMPTrack;

constexpr std::int64_t kTicksPerSecond = XMPDocOpsTemporal::kTicksPerSecond;

struct Rate {
  std::int64_t num, den;
  // Ticks of a frame count at this rate.
  std::int64_t Frames(std::int64_t frames) const { return frames * den * kTicksPerSecond / num; }
};
constexpr Rate k25{25, 1};
constexpr Rate k2997{30000, 1001};

std::int64_t Seconds(double s) { return static_cast<std::int64_t>(s * static_cast<double>(kTicksPerSecond)); }

struct Keyword {
  const char* name;
  const char* payload;
  std::uint32_t color;
  int index;
  const char* id;
};

struct MarkerSpec {
  const char* name;
  std::int64_t startFrames;
  std::int64_t durationFrames;
  const char* comment = "";
  const char* cuePointType = "";
  std::vector<std::pair<const char*, const char*>> cuePoints = {};
  std::vector<Keyword> keywords = {};
  const char* speaker = "";
};

struct TrackSpec {
  const char* name;
  const char* type;
  Rate rate;
  std::vector<MarkerSpec> markers;
};

std::string Id(const char* kind, int n) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s5e9c0a10-7c1d-4b6e-9f00-%012d", kind, n);
  return buf;
}

XMPTrack BuildTrack(const TrackSpec& spec, int& markerCounter) {
  XMPTrack track(spec.name, spec.type, spec.rate.num, spec.rate.den);
  for (const MarkerSpec& m : spec.markers) {
    std::vector<XMPCuePointParam> cues;
    for (const auto& [key, value] : m.cuePoints) cues.emplace_back(key, value);
    const std::string id = Id("", ++markerCounter);
    XMPTemporalMetadataInfo info(m.name, m.comment, spec.rate.Frames(m.startFrames), spec.rate.num, spec.rate.den,
                                 spec.rate.Frames(m.durationFrames), spec.rate.num, spec.rate.den, "", "", "",
                                 m.cuePointType, cues, m.speaker, "", id.c_str(), nullptr);
    for (const Keyword& k : m.keywords) {
      XMPKeywordData keyword(k.name, XMPKeywordExtension(XMPQELTagDescription(
                                         k.payload, static_cast<std::int32_t>(k.color), k.index)));
      keyword.m_ID = k.id;  // fixed, so that every run writes the same file
      info.AddKeyword(keyword);
    }
    track.AddMarker(info);
  }
  return track;
}

// Fixed identity and no history: the file does not change between runs.
void FixIdentity(SXMPMeta& meta, int n) {
  meta.SetProperty(kXMP_NS_XMP_MM, "InstanceID", Id("xmp.iid:", n));
  meta.SetProperty(kXMP_NS_XMP_MM, "DocumentID", Id("xmp.did:", n));
  meta.SetProperty(kXMP_NS_XMP_MM, "OriginalDocumentID", Id("xmp.did:", n));
  meta.DeleteProperty(kXMP_NS_XMP_MM, "History");
  meta.DeleteProperty(kXMP_NS_XMP, "MetadataDate");
  meta.DeleteProperty(kXMP_NS_XMP, "ModifyDate");
  meta.DeleteProperty(kXMP_NS_XMP, "CreateDate");
}

// A new document with a title and tracks; `compose` may add ingredients.
template <class Compose>
SXMPMeta MakeDocument(int n, const char* title, const std::vector<TrackSpec>& tracks, int& markerCounter,
                      Compose compose) {
  SXMPMeta meta;
  XMPDocOpsTemporal doc;
  doc.NewXMP(&meta, "video/mp4", 0);
  meta.SetLocalizedText(kXMP_NS_DC, "title", "", "x-default", title);
  for (const TrackSpec& t : tracks) doc.AddTrack(t.name, BuildTrack(t, markerCounter));
  compose(doc);
  doc.PrepareForSave("video/mp4", 0);
  FixIdentity(meta, n);
  return meta;
}

SXMPMeta MakeDocument(int n, const char* title, const std::vector<TrackSpec>& tracks, int& markerCounter) {
  return MakeDocument(n, title, tracks, markerCounter, [](XMPDocOpsTemporal&) {});
}

const Keyword kAction{"action", "wide shot", 0xFF27AE60u, 1, "5e9c0a10-7c1d-4b6e-9f00-0000000000a1"};
const Keyword kHighlight{"highlight", "use in trailer", 0xFFE67E22u, 2, "5e9c0a10-7c1d-4b6e-9f00-0000000000a2"};
const Keyword kInterview{"interview", "speaker: Ana", 0xFF2E86DEu, 3, "5e9c0a10-7c1d-4b6e-9f00-0000000000a3"};
const Keyword kAerial{"aerial", "", 0xFF8E44ADu, 4, "5e9c0a10-7c1d-4b6e-9f00-0000000000a4"};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.xmp\n");
    return 1;
  }
  try {
    SXMPMeta::Initialize();
    int markers = 0;

    SXMPMeta beach = MakeDocument(
        2, "Beach walk",
        {{"Shots", "Cue", k2997,
          {{"Footprints", 150, 60, "close on the sand", "Event", {{"action", "zoom-in"}}, {kAction}},
           {"Wave hits", 270, 0, "", "Event", {{"sfx", "wave.wav"}}}}}},
        markers);
    SXMPMeta surf = MakeDocument(
        3, "Surf session",
        {{"Shots", "Cue", k25,
          {{"Takeoff", 125, 75, "", "Event", {{"camera", "B"}}, {kAction}},
           {"Wipeout", 300, 0, "", "", {}, {kHighlight}},
           {"Paddle out", 50, 25, "before the used stretch"}}}},
        markers);
    SXMPMeta drone = MakeDocument(
        5, "Drone flyover",
        {{"Shots", "Cue", k2997,
          {{"Lighthouse", 150, 30, "", "Event", {{"lens", "24mm"}}, {kAerial}},
           {"Cliff edge", 240, 0}}}},
        markers);
    SXMPMeta interview = MakeDocument(
        4, "Interview: Ana",
        {{"Comments", "Comment", k25,
          {{"Question 1", 50, 100, "Why the coast?", "", {}, {kInterview}, "Ana"},
           {"Good quote", 275, 0, "\"The sea <always> wins\" & more", "", {}, {kHighlight}, "Ana"}}}},
        markers, [&](XMPDocOpsTemporal& doc) {
          // The flyover's seconds 3-9 cover the interview's seconds 8-14.
          doc.AddIngredientXMPTemporal(drone, Seconds(8), 25, 1, Seconds(6), 25, 1, Seconds(3), 1, 1, Seconds(6), 1,
                                       1, "drone-flyover.mp4", nullptr, "linear", false, false);
        });

    SXMPMeta sequence = MakeDocument(
        1, "Coastline",
        {{"Chapters", "Chapter", k25, {{"Opening", 0, 0}, {"The surf", 200, 0}, {"Ana's story", 700, 0}}},
         {"Notes", "Comment", k2997,
          {{"Check color", 1200, 90, "grade the drone shot", "Navigation", {{"url", "https://example.org/notes?a=1&b=2"}}}}}},
        markers, [&](XMPDocOpsTemporal& doc) {
          // Beach walk, seconds 2-10, played backwards at 0-8.
          doc.AddIngredientXMPTemporal(beach, 0, 25, 1, Seconds(8), 25, 1, Seconds(2), 1, 1, Seconds(8), 1, 1,
                                       "beach-walk.mp4", nullptr, "linear-reversed", false, false);
          // Surf session, seconds 4-14, at half speed over 8-28.
          doc.AddIngredientXMPTemporal(surf, Seconds(8), 25, 1, Seconds(20), 25, 1, Seconds(4), 1, 1, Seconds(10), 1,
                                       1, "surf-session.mp4", nullptr, "linear", false, false);
          // The interview, seconds 0-20, at 28-48; its pantry brings the flyover.
          doc.AddIngredientXMPTemporal(interview, Seconds(28), 25, 1, Seconds(20), 25, 1, 0, 1, 1, Seconds(20), 1, 1,
                                       "interview-ana.mp4", nullptr, "linear", false, false);
        });

    std::string text;
    sequence.SerializeToBuffer(&text, 0, 0);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const XMP_Error& e) {
    std::fprintf(stderr, "make_sample: %s (XMP_Error %d)\n", e.GetErrMsg(), e.GetID());
    return 1;
  }
  SXMPMeta::Terminate();
  return 0;
}
