#ifndef QELCHRONO_INTERCHANGEIMPORT_H
#define QELCHRONO_INTERCHANGEIMPORT_H

// Reading the markers of editorial interchange files and writing them into
// a document's tracks.
//
// Every reader takes the whole file text and returns its markers on the
// top time line, in file order, or raises XMP_Error kXMPErr_BadValue whose
// message says where ("line 12", "JSON /tracks/children/0/markers/3") and
// why. A text XMP cannot carry (invalid UTF-8, a NUL, a control character
// other than tab and line breaks, however the format writes it: "&#0;",
// "\u0000") is refused there too, never cut. Times keep the file's own
// count: an EDL's record timecodes and an FCPXML sequence's times as they
// are (a list starting at 01:00:00:00 puts its first event at 3600 s), as
// OpenTimelineIO reads them. Input is bounded: at most kMaxInputBytes of text, kMaxDepth levels
// of nesting and kMaxMarkers markers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <qelchrono/Export.h>
#include <qelchrono/InterchangeMarker.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

class QELCHRONO_API InterchangeImport {
 public:
  static constexpr std::size_t kMaxInputBytes = 256u << 20;
  static constexpr std::size_t kMaxDepth = 64;
  static constexpr std::size_t kMaxMarkers = 1000000;

  // OpenTimelineIO JSON: the markers of the timeline's stack, of its tracks
  // and of their clips, gaps and nested stacks, each marked_range mapped
  // into the timeline's time as OpenTimelineIO maps it (a child's
  // range_in_parent, less its source_range start). A marker carrying this
  // library's metadata["qelchrono"] keeps its ID, type (markerType, else
  // trackType; otherwise the colour's type) and rate. Inf, -Infinity and
  // NaN are read as OpenTimelineIO writes them: a marker's non-finite
  // duration is none (0); an infinite length places what follows it out of
  // range (refused); any other NaN time is refused.
  static std::vector<InterchangeMarker> ReadOTIO(const std::string& text);
  // CMX 3600: "* LOC: TC COLOR NAME" under an event, at the given rate
  // (0/0: 30000/1001 for "FCM: DROP FRAME", else 25), mapped through the
  // event's source in to its record in (at record speed, whatever its M2
  // line); a LOC timecode with ';' counts drop-frame, with ':' straight;
  // record timecodes count from 00:00:00:00. DaVinci Resolve's marker lines
  // ("|C:ResolveColorBlue |M:name |D:n") are markers at their event's record
  // in lasting n frames. The type comes from the colour.
  static std::vector<InterchangeMarker> ReadEDL(const std::string& text, std::int64_t rateNumerator = 0,
                                                std::int64_t rateDenominator = 0);
  // FCPXML: marker and chapter-marker elements of the project's sequence
  // (never a compound clip's in resources), of its spine, its connected
  // clips and the compound clips its ref-clips show, in sequence time.
  static std::vector<InterchangeMarker> ReadFCPXML(const std::string& text);
  // FCP 7 XML (xmeml 4 and 5): the first sequence's markers and its clip
  // items' markers, in sequence frames from its first frame.
  static std::vector<InterchangeMarker> ReadFCP7XML(const std::string& text);
  // WebVTT: one marker per cue (its text the name, the type "Chapter").
  static std::vector<InterchangeMarker> ReadWebVTT(const std::string& text);

  // Chooses the reader by the file name's extension (.otio, .edl, .fcpxml,
  // .fcpxmld, .xml (FCP 7), .vtt; case-insensitive); false when the
  // extension is none of them.
  static bool IsInterchangeFile(const std::string& fileName);
  static std::vector<InterchangeMarker> Read(const std::string& fileName, const std::string& text);
  // The file that holds the text of an interchange file: a .fcpxmld bundle
  // (a folder) keeps it in Info.fcpxml; any other file is its own.
  static std::string TextFile(const std::string& fileName);

  // How a reader is asked to read, beyond the text. rate 0/0: the format's
  // own choice (an EDL: 30000/1001 for "FCM: DROP FRAME", else 25).
  struct ReadOptions {
    std::int64_t rateNumerator = 0;
    std::int64_t rateDenominator = 0;
    // Receives notes about the file that do not stop the read (an EDL
    // event whose source and record lengths disagree), one line each,
    // "WHERE: WHAT"; null: dropped.
    std::vector<std::string>* notes = nullptr;
  };
  static std::vector<InterchangeMarker> Read(const std::string& fileName, const std::string& text,
                                             const ReadOptions& options);
  static std::vector<InterchangeMarker> ReadEDL(const std::string& text, const ReadOptions& options);

  // Replaces the document's tracks by one track per marker type (in order
  // of first appearance, named after it), each at the frame rate most of
  // its markers came at; a marker whose times are not whole frames of its
  // own rate carries the tick rate, so every time stays exact; notes the change and prepares the metadata for saving. A text
  // with a NUL is refused before anything changes (XMP_Error 205
  // "interchange marker N: the FIELD holds a NUL character"), invalid UTF-8
  // and control characters XML cannot carry as the tracks are written
  // (the toolkit's error): no text is cut or altered.
  static void WriteTracks(SXMPMeta& document, const std::vector<InterchangeMarker>& markers);
};

}  // namespace qelchrono

#endif
