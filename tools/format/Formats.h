#ifndef QELCHRONO_TOOLS_FORMAT_FORMATS_H
#define QELCHRONO_TOOLS_FORMAT_FORMATS_H

// The output formats. Each returns the whole text (or appends to a string
// the caller reuses); the caller writes it. The json and csv forms take an
// optional file name: when given, each record starts with a "file" key (a
// first csv column), for outputs that span several files.

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <qelchrono/Marker.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include "model/Collection.h"
#include "output/TextSink.h"

namespace qelchrono::tool {

using MarkerList = std::vector<boost::shared_ptr<Marker>>;

// The track a marker belongs to, as `markers` prints it and `markers set`
// reads it back.
struct MarkerTrack {
  std::string name;
  std::string type;
  FrameRate rate;  // unset when not known
};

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

// ---- markers (Marker records, UTF-16 texts shown as UTF-8)
// `tracks` holds each marker's track (parallel to `markers`): trackName,
// trackType and trackRate close each record. JSON leaves them out when
// `tracks` is empty; csv always has the columns (empty then).
void AppendMarkersJson(std::string& out, const MarkerList& markers, const std::vector<MarkerTrack>& tracks,
                       const std::string* file);
void AppendMarkersCsvRows(std::string& out, const MarkerList& markers, const std::vector<MarkerTrack>& tracks,
                          const std::string* file);
std::string MarkersCsvHeader(bool withFile);
// One JSON object a line, without the track keys (the form the Python
// bindings read).
std::string FormatMarkersJson(const MarkerList& markers);
std::string FormatMarkersTable(const MarkerList& markers);
// "25", "30000/1001"; "" when unset.
std::string RateKeyText(FrameRate rate);

// ---- document views
std::string FormatTracksTable(XMPDocOpsTemporal& document);
std::string FormatIngredientsTable(XMPDocOpsTemporal& document);

}  // namespace qelchrono::tool

#endif
