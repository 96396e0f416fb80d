#ifndef QELCHRONO_TOOLS_FORMAT_FORMATS_H
#define QELCHRONO_TOOLS_FORMAT_FORMATS_H

// The output formats. Each returns the whole text (or appends to a string
// the caller reuses); the caller writes it. The json and csv forms take an
// optional file name: when given, each record starts with a "file" key (a
// first csv column), for outputs that span several files.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <qelchrono/ChapterList.h>
#include <qelchrono/Marker.h>
#include <qelchrono/MarkerList.h>
#include <qelchrono/XMPDocOpsTemporal.h>
#include <qelmedia/MediaClock.h>

#include "model/Collection.h"
#include "output/TextSink.h"

namespace qelchrono::tool {

using MarkerList = std::vector<boost::shared_ptr<Marker>>;

// ---- collect
// json and csv print the library's record form (CollectedRecordJSON), record
// by record into the sink (a large collection goes out in blocks).
void AppendCollectionJson(TextSink& out, const Collection& records, const std::string* file);
void AppendCollectionCsvRows(TextSink& out, const Collection& records, const std::string* file);
std::string CollectionCsvHeader(bool withFile);
std::string FormatCollectionTable(const Collection& records, const CollectContext& context);
// The chapter formats print the chapters of SequentialChapters (ChapterList.h).
std::string FormatWebVtt(const std::vector<Chapter>& chapters);
// `title` is the document's dc:title; "" leaves the title out.
std::string FormatFfmetadata(const std::vector<Chapter>& chapters, const std::string& title);
std::string FormatChapterList(const std::vector<Chapter>& chapters);
std::string FormatSvg(const Collection& records, const CollectContext& context);

// ---- markers (Marker records, UTF-16 texts shown as UTF-8; json and csv: MarkerList.h)
std::string FormatMarkersTable(const MarkerList& markers);

// ---- document views
std::string FormatTracksTable(XMPDocOpsTemporal& document);
// "media: 25 fps, 10.000 s, starts 01:00:00;00\n" for what the media's clock
// states (a rate above 1000 a second reads as a sample rate, "48000 Hz");
// "" when it states nothing.
std::string FormatMediaLine(std::optional<FrameRate> rate, std::optional<std::int64_t> duration,
                            const std::optional<std::string>& startTimecode);
// Where the media starts, for that line: its start timecode, else its start
// time as a clock time ("01:00:00.000": a WAV's bext time reference, which
// counts samples, not frames); none when the clock states neither.
std::optional<std::string> MediaStartText(const qelmedia::MediaClock& clock);
std::string FormatIngredientsTable(XMPDocOpsTemporal& document);

}  // namespace qelchrono::tool

#endif
