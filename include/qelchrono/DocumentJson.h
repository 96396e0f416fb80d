#ifndef QELCHRONO_DOCUMENTJSON_H
#define QELCHRONO_DOCUMENTJSON_H

// Views of a media document as JSON for programs (`tracks`, `ingredient
// list` and `tree` with --format json): one object a line (JSON Lines) for
// the lists, one object for the tree. Times are tick integers (254016000000
// a second), null where open or unknown; rates are texts ("25",
// "30000/1001"). Texts that are not UTF-8 are written with U+FFFD.

#include <string>

#include <qelchrono/Export.h>
#include <qelchrono/MediaDocument.h>

namespace qelchrono {

// One line a track: index (from 1), name, type, rate, markers (the count),
// first (the first marker's start), end (the last end; null when a marker
// is open-ended or there is none), then the media's own clock: mediaRate,
// mediaDuration, mediaStartTimecode (null when the container states none).
// `file` adds a first "file" key. Toolkit errors (XMP_Error) pass.
QELCHRONO_API void AppendTracksJson(std::string& out, MediaDocument& document, const std::string* file = nullptr);

// One line an ingredient, in the order `ingredient remove` counts them (by
// placement on the time line, IngredientOrder.h):
// index (from 1), instanceID, documentID, fromPart, toPart, from and to
// ({"start": ticks, "duration": ticks or null}), partMapping, maskMarkers,
// filePath.
QELCHRONO_API std::string IngredientsJson(MediaDocument& document);

// The pantry tree as one object: the document's instanceID and title, and
// "ingredients", every ingredient record of the tree depth first as `tree`
// prints them: number (in its list), depth (1: the document's own), instanceID,
// fromPart, toPart, pantryItem (its pantry entry's path, null when there is
// none), title, and "expanded": false for a record whose document is
// already on the path or listed above (its ingredients are not repeated).
QELCHRONO_API std::string TreeJson(const MediaDocument& document);

}  // namespace qelchrono

#endif
