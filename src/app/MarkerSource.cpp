// Setting a document's markers from a file: an editorial interchange file or
// a marker list, by the file's name; a chapter source by its content.

#include <qelchrono/InterchangeImport.h>
#include <qelchrono/MarkerFileKind.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/NativeChapters.h>

namespace qelchrono {
namespace {

bool IsEdl(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return extension == "edl";
}

// A toolkit refusal of the markers' texts is the marker file's fault.
template <class F>
void OnMarkerFile(const std::string& name, F&& call) {
  try {
    std::forward<F>(call)();
  } catch (const XMP_Error& e) {
    throw InputError(name + ": " + e.GetErrMsg() + " (XMP_Error " + std::to_string(e.GetID()) + ")", 0, e.GetID());
  }
}

// A file without markers (0 bytes, or only a header) would remove every
// marker of the document: refused unless allowed.
void RefuseEmpty(std::size_t markerCount, const std::string& name, bool allowEmpty) {
  if (markerCount != 0 || allowEmpty) return;
  throw InputError(name + ": holds no markers: refusing to remove every marker (give --allow-empty to do that)");
}

}  // namespace

std::vector<std::string> SetMarkersFromFile(MediaDocument& document, const std::string& path,
                                            std::optional<FrameRate> rate, bool allowEmpty) {
  const std::string name = InputDisplayName(path);
  std::vector<std::string> notes;
  if (path != "-" && InterchangeImport::IsInterchangeFile(path)) {
    if (rate && !IsEdl(path))
      throw ArgumentError("--rate applies to an EDL only: " + name + " carries its own rates (leave out --rate)");
    const std::string text = ReadInputBytes(InterchangeImport::TextFile(path), InterchangeImport::kMaxInputBytes);
    std::vector<std::string> readerNotes;
    InterchangeImport::ReadOptions options;
    options.rateNumerator = rate ? rate->numerator : 0;
    options.rateDenominator = rate ? rate->denominator : 0;
    options.notes = &readerNotes;
    std::vector<InterchangeMarker> markers;
    try {
      markers = InterchangeImport::Read(path, text, options);
    } catch (const XMP_Error& error) {
      throw InputError(name + ": " + error.GetErrMsg());
    }
    for (const std::string& note : readerNotes) notes.push_back(name + ": " + note);
    RefuseEmpty(markers.size(), name, allowEmpty);
    OnMarkerFile(name, [&] { InterchangeImport::WriteTracks(document.Meta(), markers); });
    return notes;
  }
  // A chapter source (an FFmpeg metadata file, a media file with chapters):
  // its chapters as the Chapter markers of one track (NativeChapters.h).
  std::string bytes;
  std::optional<std::vector<qelmedia::NativeChapter>> chapters;
  if (path != "-") {
    chapters = ReadChapterSource(path);
  } else {
    bytes = ReadInputBytes(path);
    chapters = ReadChapterSource(bytes, name);
  }
  if (chapters) {
    if (chapters->empty()) {
      // Say what the file is: a media file given for a marker list, most often.
      const MarkerFileType type = path == "-" ? DetectMarkerFile(bytes) : DetectMarkerFileAt(path);
      throw InputError(type.kind == MarkerFileKind::kMarkerList
                           ? name + ": holds no chapters"
                           : name + " is " + type.description + " that holds no chapters, not a marker list (JSON or CSV)",
                       0, 0, path);
    }
    MarkerWriteRates chapterRates;
    chapterRates.rate = rate;
    OnMarkerFile(name, [&] { WriteMarkerList(document.Meta(), NativeChapterMarkers(*chapters), chapterRates); });
    return notes;
  }
  if (path != "-") bytes = ReadInputBytes(path);
  // A timecode without "@rate" in the list counts frames of the document's
  // first track, else of the media.
  TimeTextRates listRates;
  try {
    listRates = document.TimecodeRates();
  } catch (const XMP_Error& e) {
    throw InputError(document.DisplayName() + ": " + e.GetErrMsg() + " (XMP_Error " + std::to_string(e.GetID()) + ")",
                     0, e.GetID());
  }
  MarkerListInput list = ReadMarkerList(bytes, name, listRates);
  notes = std::move(list.notes);
  RefuseEmpty(list.markers.size(), name, allowEmpty);
  MarkerWriteRates rates;
  rates.rate = rate;
  // A document without tracks takes the media's own rate.
  rates.mediaRate = document.MediaRate();
  try {
    OnMarkerFile(name, [&] { WriteMarkerList(document.Meta(), list, rates); });
  } catch (const ArgumentError& e) {  // a rate that would move one of the list's times
    throw ArgumentError(name + ": " + e.what());
  }
  return notes;
}

}  // namespace qelchrono
