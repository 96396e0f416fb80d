#ifndef QELCHRONO_MARKERIO_H
#define QELCHRONO_MARKERIO_H

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <qelchrono/Export.h>
#include <qelchrono/Marker.h>
#include <xmptoolkit/XMP.h>

namespace qelchrono {

// Moves every marker of a metadata object's xmpDM:Tracks to and from Marker
// records, through a temporary XMPDocOpsTemporal opened over `xmp` (the
// caller's metadata is shared, not copied). Toolkit errors (XMP_Error) pass
// to the caller; the temporary document is released on every path.

// Appends one new Marker per marker of the document, track by track in
// track-list order and, within a track, in start-time order; `markers` is not
// cleared. Each Marker takes the marker's identifier as marker ID (and as
// GUID when that text is a GUID; otherwise a new GUID), its start and
// duration in ticks, its type (the track's type when the marker has none),
// its texts as UTF-16, its extension, and a cue point list of the marker's
// cue point parameters followed by one entry per keyword, encoded as the
// keyword's "keywordExtQELv1_" cue point. An object without tracks appends
// nothing.
QELCHRONO_API void ReadAllMarkers(SXMPMeta& xmp, std::vector<boost::shared_ptr<Marker>>& markers);

// Replaces the document's tracks by one track per distinct marker type
// (compared as UTF-16 text), in the order in which each type first appears
// in `markers`, each named after its type (with no track type: every marker
// carries its own) and with the frame rate
// frameRateNumerator/frameRateDenominator. Within a track the markers are
// in start-time order, markers with equal start times in their order in
// `markers`. Each Marker's marker ID becomes the XMP marker's identifier, so
// ReadAllMarkers after WriteAllMarkers gives every marker its ID back. Times
// are written as frame counts of the tracks' rate, so a time that is not a
// whole number of frames comes back rounded to the nearest frame. Null
// entries of `markers` are skipped. An empty list leaves the object without
// "Tracks". The change is noted as part "/metadata" and the metadata is
// prepared for saving (new InstanceID and a history event).
//
// Every text is written whole or refused, never cut or replaced: a NUL or an
// unpaired UTF-16 surrogate in any of a Marker's texts, its cue points or
// its type, or a NUL in its marker ID, raises XMP_Error kXMPErr_BadUnicode
// (205) "WriteAllMarkers: marker N: the FIELD holds a NUL character" (or
// "... an unpaired UTF-16 surrogate"), N counting from 1 in `markers`; a
// control character XML cannot hold raises the toolkit's kXMPErr_BadValue
// (5). A bad type or marker ID is found before anything is written; another
// bad text as its track is written, the earlier tracks already replaced.
QELCHRONO_API void WriteAllMarkers(const std::vector<boost::shared_ptr<Marker>>& markers, SXMPMeta& xmp,
                                   std::int64_t frameRateNumerator, std::int64_t frameRateDenominator);

}  // namespace qelchrono

#endif
