#ifndef QELCHRONO_MARKERLIST_H
#define QELCHRONO_MARKERLIST_H

// Marker lists: what `markers --format json|csv` or `collect --format
// json|csv` write (JSON: one object a line, or one array; CSV: a header row,
// RFC 4180 quoting, CRLF or LF lines, an optional UTF-8 byte-order mark),
// read into the library's marker records (UTF-8 texts) and written as a
// document's tracks.
//
// Marker keys: markerID, name, comment, type, startTime, duration, location,
// target, cuePointType, speaker, probability, cuePoints ([[key, value], ...])
// and the marker's track: trackName, trackType, trackRate ("25",
// "30000/1001"); for times as people type them also start and end. Keys and
// CSV columns match in any case and with or without "_", "-" or spaces
// ("Start Time", "start_time"); title and label name the name, description,
// note and comments the comment, time and timecode the start, length the
// duration.
//
// Times. The round-trip form, a row with startTime (what the writers
// write), holds ticks as whole numbers: 508032000000 is 2 s, exactly. So
// that a hand-typed number is never silently read as ticks, a whole number
// from 1 to 999999 (under 4 microseconds) in a tick field (startTime,
// duration) is refused with a hint unless the row is one the writers wrote:
// it has every field they always write, markerID to cuePoints (a markerID
// alone is no sign: people's lists have an "ID" column). Every other time
// reads as on the command line (TimeText.h): start and end always, and a
// bare number in a row without startTime (start, duration, end) is seconds;
// everywhere a text may be any time text: 2.5, 1:30, 00:00:03:12 (at the
// row's trackRate, else the rates given to ReadMarkerList), 90s, 1200t,
// 25f25. A list whose every marker lacks a
// start is refused; markers without one among others are put at 0, with a
// note. A missing markerID gives the marker a new one; every other key may
// be left out.
//
// A collected record (it has a "form") becomes the marker it reports, on the
// collecting document's time line: clippedStart and clippedDuration are its
// times, markerType (else trackType) its type, startRateNum/startRateDen its
// track's rate; records of documents and ingredients are skipped. Keys
// neither form knows are ignored, with a note.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <qelchrono/DocumentError.h>
#include <qelchrono/Export.h>
#include <qelchrono/FrameRate.h>
#include <qelchrono/MediaDocument.h>
#include <qelchrono/Marker.h>
#include <qelchrono/TimeText.h>
#include <qelchrono/XMPTemporalMetadataInfo.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// The track a marker belongs to, as `markers` prints it and `markers set`
// reads it back.
struct MarkerTrack {
  std::string name;
  std::string type;
  FrameRate rate;  // unset when not known
};

struct MarkerListInput {
  // The markers (form kInfoForm_Marker, times in ticks, no rates yet).
  std::vector<XMPTemporalMetadataInfo> markers;
  // For each marker, its index in `tracks`, or -1 when its row named no track.
  std::vector<int> trackOf;
  std::vector<MarkerTrack> tracks;  // in order of first appearance
  // What the reader passed over (ignored keys, skipped records).
  std::vector<std::string> notes;
};

// InputError naming the list (displayName), the line or record and the
// reason. Every text is checked here: invalid UTF-8 or a NUL is refused.
// Bytes of another kind (MarkerFileKind.h: a media file, an FFmpeg metadata
// file, an XMP packet ...) are refused with a message that says what they are.
QELCHRONO_API MarkerListInput ReadMarkerList(std::string_view text, const std::string& displayName);
// The same, with the rates a timecode without "@rate" is read at (the
// document's first track, the media's own rate) when its row names none.
QELCHRONO_API MarkerListInput ReadMarkerList(std::string_view text, const std::string& displayName,
                                             const TimeTextRates& rates);

// The rates new tracks are written at.
struct MarkerWriteRates {
  // Every new track's rate (checked: each time must be a whole frame of it).
  std::optional<FrameRate> rate;
  // The media's own rate, for a document whose XMP states none.
  std::optional<FrameRate> mediaRate;
};

// The rate markers without a track of their own are written at when none
// is named: the rate of the document's first track when every time is a
// whole frame of it (else ticks, 254016000000/1); for a document without
// tracks the media's own rate (its video frame rate, else for audio-only
// media its sample rate), a time that is no whole frame of it keeping ticks
// as its own rate; else ticks.
QELCHRONO_API FrameRate DefaultMarkerRate(const SXMPMeta& meta, const std::vector<XMPTemporalMetadataInfo>& markers,
                                          std::optional<FrameRate> mediaRate = std::nullopt);

// Replaces every track of the document by the list's: the tracks the rows
// name (each with its name, type and rate, rates.rate when given), and one
// track per marker type for the rows that name none (at rates.rate, else
// DefaultMarkerRate). A time that is not a whole frame of its track keeps
// the tick rate, so no time moves. ArgumentError when rates.rate would move
// a time; the toolkit's XMP_Error for a text XMP cannot hold. Notes the
// change and prepares the metadata for saving.
QELCHRONO_API void WriteMarkerList(SXMPMeta& meta, const MarkerListInput& list, const MarkerWriteRates& rates = {});

// Replaces every marker of the document with those of the file at `path`
// ("-": standard input): an editorial interchange file by its extension
// (.otio, .edl, .fcpxml, .fcpxmld, .xml, .vtt: InterchangeImport, each time
// keeping its own rate; `rate` is an EDL's timecode rate and refused for the
// others), else a chapter source (an FFmpeg metadata file or a media file
// holding chapters, NativeChapters.h: its chapters as the Chapter markers of
// one track; InputError when it holds none), else a marker list
// (ReadMarkerList with the document's timecode
// rates, WriteMarkerList with `rate` and the media's own rate). Returns what
// the readers passed over, a line each, naming the file. InputError naming
// the file when it cannot be read or holds a text XMP cannot carry, and
// when it holds no markers (0 bytes, or only a header: every marker would
// go) unless allowEmpty; ArgumentError for a rate that does not apply or
// would move a time. An interchange file is read up to
// InterchangeImport::kMaxInputBytes (256 MiB), a marker list up to 1 GiB.
QELCHRONO_API std::vector<std::string> SetMarkersFromFile(MediaDocument& document, const std::string& path,
                                                          std::optional<FrameRate> rate = std::nullopt,
                                                          bool allowEmpty = false);

// ---- writing marker lists (the form ReadMarkerList reads back)

// The marker records of a document as ReadAllMarkers gives them, with each
// marker's track (parallel; empty when the counts disagree).
QELCHRONO_API std::vector<MarkerTrack> TracksOfMarkers(SXMPMeta& meta, std::size_t markerCount);

// JSON Lines: one object a marker, times as tick integers; `tracks` (parallel
// to `markers`) adds trackName, trackType, trackRate (left out when empty);
// `file` a first "file" key.
QELCHRONO_API void AppendMarkersJson(std::string& out, const std::vector<boost::shared_ptr<Marker>>& markers,
                                     const std::vector<MarkerTrack>& tracks, const std::string* file);
// CSV rows (always with the track columns, empty when unknown) and their header.
QELCHRONO_API void AppendMarkersCsvRows(std::string& out, const std::vector<boost::shared_ptr<Marker>>& markers,
                                        const std::vector<MarkerTrack>& tracks, const std::string* file);
QELCHRONO_API std::string MarkersCsvHeader(bool withFile);
// "25", "30000/1001"; "" when unset.
QELCHRONO_API std::string RateKeyText(FrameRate rate);

}  // namespace qelchrono

#endif
