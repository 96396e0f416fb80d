// A set of Marker records written as the tracks of a metadata object.
//
// Each type's markers are stably sorted by start time and turned straight
// into the toolkit's bulk records, with the record filling and item writing
// of the document's track writer, so that the tracks, times, identifiers,
// cue points and errors are those of writing the same markers as a track
// list.

#include <qelchrono/MarkerIO.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <qelchrono/XMPDocOpsTemporal.h>

#include "core/CompositionNames.h"
#include "document/TrackRecordWrite.h"

namespace qelchrono {

namespace {

using qelcore::utility::UTF16to8;

struct UTF16Hash {
  std::size_t operator()(const Marker::UTF16String& text) const noexcept {
    return std::hash<std::u16string_view>()(std::u16string_view(text.data(), text.size()));
  }
};

// Texts are stored whole or refused: a NUL, which XML cannot hold, or an
// unpaired surrogate, which UTF-8 cannot encode, raises 205 naming the
// marker (its place in the caller's list) and the field, rather than the
// text being cut or replaced.
[[noreturn]] void RefuseText(std::size_t markerIndex, const char* field, const char* fault) {
  throw XMP_Error(kXMPErr_BadUnicode, ("WriteAllMarkers: marker " + std::to_string(markerIndex + 1) + ": the " +
                                       field + " " + fault)
                                          .c_str());
}

// Checks a text that is not plain ASCII from `from` on and converts it whole.
std::string CheckedUTF8(const char16_t* text, std::size_t length, std::size_t from, std::size_t markerIndex,
                        const char* field) {
  const std::u16string_view view(text, length);
  if (view.find(u'\0', from) != std::u16string_view::npos) {
    RefuseText(markerIndex, field, "holds a NUL character");
  }
  if (qelcore::utility::FindUnpairedSurrogate(text + from, length - from) != length - from) {
    RefuseText(markerIndex, field, "holds an unpaired UTF-16 surrogate");
  }
  return UTF16to8(text, length);
}

// A marker of a track, with its span stored forwards as a marker record
// stores it (a negative duration runs back from the start).
struct TrackEntry {
  std::int64_t start;
  std::int64_t duration;
  const Marker* marker;
  std::size_t index;  // in the caller's list, for messages
};

bool StartsBefore(const TrackEntry& a, const TrackEntry& b) { return a.start < b.start; }

// The track of one marker type: named after the type, which every marker of
// it carries (the track itself has no type).
struct TypeTrack {
  std::string type;
  std::vector<TrackEntry> entries;
};

// Markers lie scattered on the heap, each over a few cache lines: those a
// few places ahead are fetched while one is being read.
constexpr std::size_t kMarkerPrefetchDistance = 8;

void PrefetchMarker(const Marker* marker) {
  if (marker == nullptr) return;
  const char* const first = reinterpret_cast<const char*>(marker);
  for (std::size_t offset = 0; offset < sizeof(Marker); offset += 64) __builtin_prefetch(first + offset);
}

// The texts of a marker are blocks of their own, fetched once the marker
// itself has arrived.
constexpr std::size_t kTextPrefetchDistance = 4;

void PrefetchTexts(const Marker& marker) {
  __builtin_prefetch(marker.GetNameRef().data());
  __builtin_prefetch(marker.GetCommentRef().data());
  __builtin_prefetch(marker.GetMarkerIDRef().data());
  const std::vector<CustomMarkerParam>& cuePoints = marker.GetCuePointList();
  if (!cuePoints.empty()) __builtin_prefetch(cuePoints.data());
}

// Where a converted text lies in a TrackTexts buffer.
struct TextSpan {
  std::size_t offset;
  std::size_t length;
};

// The UTF-8 texts of one track's markers in one buffer, so that converting
// them costs no allocation per text. Texts are placed by offset: the buffer
// may still move while texts are added, the views are taken afterwards.
class TrackTexts {
 public:
  void Clear() { m_used = 0; }

  // One text of marker `markerIndex`, whole; see RefuseText.
  TextSpan Add(const Marker::UTF16String& text, std::size_t markerIndex, const char* field) {
    return Add(text.data(), text.size(), markerIndex, field);
  }

  std::string_view View(TextSpan span) const { return std::string_view(m_buffer.data() + span.offset, span.length); }

 private:
  // Most texts are ASCII and copied four units at a time, in the same pass
  // that looks for a NUL; any other text is checked and converted by the
  // common conversion.
  TextSpan Add(const char16_t* text, std::size_t length, std::size_t markerIndex, const char* field) {
    const std::size_t offset = m_used;
    MakeRoom(length);
    char* const out = &m_buffer[offset];
    std::size_t i = CopyASCIIWords(text, length, out);
    for (; i < length; ++i) {
      const char16_t unit = text[i];
      if (unit >= 0x80 || unit == u'\0') break;
      out[i] = static_cast<char>(unit);
    }
    if (i != length) {
      if (text[i] == u'\0') RefuseText(markerIndex, field, "holds a NUL character");
      const std::string converted = CheckedUTF8(text, length, i, markerIndex, field);
      MakeRoom(converted.size());
      converted.copy(&m_buffer[offset], converted.size());
      i = converted.size();
    }
    m_used += i;
    return TextSpan{offset, i};
  }

  // Copies the units of text, four at a time, while all four are ASCII and
  // none is NUL; returns how many were copied (the rest, fewer than four or
  // from the first word that is not plain, are left to the caller).
  static std::size_t CopyASCIIWords(const char16_t* text, std::size_t length, char* out) {
    constexpr std::uint64_t kNotASCII = 0xFF80FF80FF80FF80u;
    constexpr std::uint64_t kOnes = 0x0001000100010001u;
    constexpr std::uint64_t kTops = 0x8000800080008000u;
    std::size_t i = 0;
    // The packing below takes the units in little-endian order.
    if (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) return i;
    for (; i + 4 <= length; i += 4) {
      std::uint64_t word;
      std::memcpy(&word, text + i, sizeof word);
      // With every unit below 0x80, (w - 1...) & ~w sets a unit's top bit
      // exactly when some unit up to it is 0.
      if ((word & kNotASCII) != 0 || ((word - kOnes) & ~word & kTops) != 0) break;
      word = (word | (word >> 8)) & 0x0000FFFF0000FFFFu;
      word = (word | (word >> 16)) & 0x00000000FFFFFFFFu;
      const std::uint32_t bytes = static_cast<std::uint32_t>(word);
      std::memcpy(out + i, &bytes, sizeof bytes);
    }
    return i;
  }

  // Room for `length` more bytes after those used.
  void MakeRoom(std::size_t length) {
    if (m_buffer.size() - m_used < length) {
      m_buffer.resize(std::max(2 * m_buffer.size(), m_used + length));
    }
  }

  std::string m_buffer;  // its first m_used bytes hold the texts
  std::size_t m_used = 0;
};

// The converted texts of one marker; its cue points are cueCount key/value
// span pairs from firstCue on.
struct MarkerTexts {
  TextSpan name, comment, location, target, cuePointType, speaker, probability;
  std::size_t firstCue;
  std::size_t cueCount;
};

// Everything one part of a track's write needs, kept from one part and one
// track to the next.
struct TrackScratch {
  TrackTexts texts;
  std::vector<MarkerTexts> markers;
  std::vector<TextSpan> cueTexts;
  std::vector<XMP_MarkerCueEntry> cueEntries;
  tracks::RecordTextStore store;
  tracks::TrackWriteScratch paths;
};

// Converts the texts of the track's markers [first, end).
void ConvertTexts(const TypeTrack& track, std::size_t first, std::size_t end, TrackScratch* scratch) {
  scratch->texts.Clear();
  scratch->markers.clear();
  scratch->cueTexts.clear();
  TrackTexts& texts = scratch->texts;
  for (std::size_t i = first; i < end; ++i) {
    if (i + kMarkerPrefetchDistance < end) PrefetchMarker(track.entries[i + kMarkerPrefetchDistance].marker);
    if (i + kTextPrefetchDistance < end) PrefetchTexts(*track.entries[i + kTextPrefetchDistance].marker);
    const TrackEntry& entry = track.entries[i];
    const Marker& marker = *entry.marker;
    MarkerTexts converted;
    const std::size_t index = entry.index;
    converted.name = texts.Add(marker.GetNameRef(), index, "name");
    converted.comment = texts.Add(marker.GetCommentRef(), index, "comment");
    converted.location = texts.Add(marker.GetLocationRef(), index, "location");
    converted.target = texts.Add(marker.GetTargetRef(), index, "target");
    converted.cuePointType = texts.Add(marker.GetCuePointTypeRef(), index, "cue point type");
    converted.speaker = texts.Add(marker.GetSpeakerRef(), index, "speaker");
    converted.probability = texts.Add(marker.GetProbabilityRef(), index, "probability");
    const std::vector<CustomMarkerParam>& cuePoints = marker.GetCuePointList();
    converted.firstCue = scratch->cueTexts.size() / 2;
    converted.cueCount = cuePoints.size();
    for (const CustomMarkerParam& cuePoint : cuePoints) {
      scratch->cueTexts.push_back(texts.Add(cuePoint.GetKey(), index, "cue point key"));
      scratch->cueTexts.push_back(texts.Add(cuePoint.GetValue(), index, "cue point value"));
    }
    scratch->markers.push_back(converted);
  }
  // The buffer is complete: the views into it stay valid from here on.
  scratch->cueEntries.resize(scratch->cueTexts.size() / 2);
  for (std::size_t i = 0; i < scratch->cueEntries.size(); ++i) {
    XMP_MarkerCueEntry& cue = scratch->cueEntries[i];
    cue = XMP_MarkerCueEntry{};
    SetMarkerText(&cue.key, texts.View(scratch->cueTexts[2 * i]));
    SetMarkerText(&cue.value, texts.View(scratch->cueTexts[2 * i + 1]));
  }
}

// Fills the records of the track's markers [first, end), their texts
// converted into the scratch.
void FillRecords(const TypeTrack& track, const tracks::TrackItem& item, std::size_t first, std::size_t end,
                 TrackScratch* scratch, std::vector<DMO_MarkerInfo>* records) {
  ConvertTexts(track, first, end, scratch);
  const TrackTexts& texts = scratch->texts;
  const std::size_t count = end - first;
  tracks::ResetRecords(records, count);
  scratch->store.Clear();
  for (std::size_t i = 0; i < count; ++i) {
    const TrackEntry& entry = track.entries[first + i];
    const MarkerTexts& converted = scratch->markers[i];
    tracks::RecordSource source;
    source.name = texts.View(converted.name);
    source.comment = texts.View(converted.comment);
    source.type = track.type;
    source.location = texts.View(converted.location);
    source.target = texts.View(converted.target);
    source.cuePointType = texts.View(converted.cuePointType);
    source.speaker = texts.View(converted.speaker);
    source.probability = texts.View(converted.probability);
    source.identifier = entry.marker->GetMarkerIDRef();
    // No rate of their own: the times are written at the track's.
    source.times = tracks::RecordTimes{entry.start, 0, 0, entry.duration, 0, 0};
    source.params = scratch->cueEntries.data() + converted.firstCue;
    source.paramCount = converted.cueCount;
    source.extension = &entry.marker->GetExtensionRef();
    tracks::FillRecord(&(*records)[i], source, item, &scratch->store);
  }
}

// Removes the xmpDM:Tracks item appended after the first `itemsBefore`, and
// xmpDM:Tracks itself when it held none before.
void DropTrackItemsAfter(SXMPMeta* xmp, XMP_Index itemsBefore, const tracks::TrackWriteScratch& paths) {
  if (xmp->CountArrayItems(kXMP_NS_DM, core::kTracks) <= itemsBefore) return;
  xmp->DeleteProperty(kXMP_NS_DM, paths.itemPath.c_str());
  if (itemsBefore == 0) xmp->DeleteProperty(kXMP_NS_DM, core::kTracks);
}

// Markers whose records are made and handed to the toolkit at once: few
// enough that the records and their texts stay in cache and are reused
// from one part to the next, however long the track.
constexpr std::size_t kPartSize = 256;

void WriteTrack(SXMPMeta* xmp, const TypeTrack& track, const tracks::TrackItem& item, TrackScratch* scratch) {
  const std::size_t count = track.entries.size();
  std::size_t converted = 0;
  bool refused = false;
  const MarkerInfoFill fill = [&](std::size_t first, std::vector<DMO_MarkerInfo>* records) {
    const std::size_t end = first + std::min(kPartSize, count - first);
    try {
      FillRecords(track, item, first, end, scratch, records);
    } catch (...) {
      refused = true;
      throw;
    }
    converted = end;
  };
  const XMP_Index itemsBefore = xmp->CountArrayItems(kXMP_NS_DM, core::kTracks);
  try {
    tracks::AppendTrackItem(xmp, item, count, fill, &scratch->paths);
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    // A text this writer refuses (see RefuseText) is reported before a
    // fault the toolkit found in an earlier part, and leaves no item of its
    // track behind, as when the whole track was converted before anything
    // was written. After a fault of the toolkit's alone the item stays,
    // without markers.
    if (!refused) {
      try {
        for (std::size_t first = converted; first < count; first += kPartSize) {
          ConvertTexts(track, first, first + std::min(kPartSize, count - first), scratch);
        }
      } catch (...) {
        failure = std::current_exception();
        refused = true;
      }
    }
    if (refused) DropTrackItemsAfter(xmp, itemsBefore, scratch->paths);
    std::rethrow_exception(failure);
  }
}

}  // namespace

void WriteAllMarkers(const std::vector<boost::shared_ptr<Marker>>& markers, SXMPMeta& xmp,
                     std::int64_t frameRateNumerator, std::int64_t frameRateDenominator) {
  XMPDocOpsTemporal document;
  document.OpenXMP(&xmp, "", 0);

  // One track per distinct type, in order of first appearance.
  std::vector<TypeTrack> typeTracks;
  std::unordered_map<Marker::UTF16String, std::size_t, UTF16Hash> trackOfType;
  // The identifiers and types are checked here, before anything is
  // written; the other texts as each track is converted. A marker mostly
  // has the type of the one before it: that is compared before the type is
  // looked up.
  const Marker::UTF16String* lastType = nullptr;
  std::size_t lastTrack = 0;
  for (std::size_t index = 0; index < markers.size(); ++index) {
    if (index + kMarkerPrefetchDistance < markers.size()) PrefetchMarker(markers[index + kMarkerPrefetchDistance].get());
    const Marker* marker = markers[index].get();
    if (marker == nullptr) {
      continue;
    }
    if (marker->GetMarkerIDRef().find('\0') != std::string::npos) {
      RefuseText(index, "marker ID", "holds a NUL character");
    }
    const Marker::UTF16String& type = marker->GetTypeRef();
    if (lastType == nullptr || type != *lastType) {
      auto known = trackOfType.find(type);
      if (known == trackOfType.end()) {
        typeTracks.push_back(
            TypeTrack{type.empty() ? std::string() : CheckedUTF8(type.data(), type.size(), 0, index, "type"), {}});
        known = trackOfType.emplace(type, typeTracks.size() - 1).first;
      }
      lastTrack = known->second;
    }
    lastType = &type;
    TrackEntry entry{marker->GetStartTime().GetTicks(), marker->GetDuration().GetTicks(), marker, index};
    tracks::ForwardSpan(&entry.start, &entry.duration);
    typeTracks[lastTrack].entries.push_back(entry);
  }

  // The tracks are written here rather than through the document's track
  // list, so the document has no list change to write back: saving it
  // below only records the change.
  TrackScratch scratch;
  tracks::BeginTrackItems(&xmp, &scratch.paths);
  tracks::TrackItem item;
  item.numerator = frameRateNumerator;
  item.denominator = frameRateDenominator;
  for (TypeTrack& track : typeTracks) {
    // Callers usually hand markers over in time order.
    if (!std::is_sorted(track.entries.begin(), track.entries.end(), StartsBefore)) {
      std::stable_sort(track.entries.begin(), track.entries.end(), StartsBefore);
    }
    item.name = track.type;
    WriteTrack(&xmp, track, item, &scratch);
  }
  document.NoteChange("/metadata");
  document.PrepareForSave("", 0);
}

}  // namespace qelchrono
