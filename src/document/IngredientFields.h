#ifndef QELCHRONO_DOCUMENT_INGREDIENTFIELDS_H
#define QELCHRONO_DOCUMENT_INGREDIENTFIELDS_H

// Names and small helpers shared by the ingredient list reader and writer,
// the add operations and the nested walk.

#include <cstdint>
#include <string>

#include <xmptoolkit/XMP.h>

#include "core/CompositionNames.h"

namespace qelchrono {
namespace ingredients {

// The stRef field of members 2 ... 22 of XMP_internalIngredient, in member
// order (index 0 is member 2).
constexpr int kStRefFieldCount = 21;
extern const char* const kStRefFieldNames[kStRefFieldCount];

// The key of an ingredient record: the part string of instanceID with the
// start and duration of toPart, zero rates, no "d" for an open duration.
std::string IngredientKey(const std::string& instanceID, const std::string& toPart);

// Reads the alternatePaths node at `path` (a full property path in
// schemaNS) into *out: a simple value as it is, an array of any form as its
// items each followed by "\n" (an item that is not a simple value counts as
// ""). False, with *out emptied, when the node is absent.
bool ReadAlternatePaths(const SXMPMeta& xmp, XMP_StringPtr schemaNS, const std::string& path, std::string* out);

// Writes a record's alternatePaths text into struct `structPath` as
// stRef:alternatePaths: a text holding "\n" as an rdf:Seq of its lines, any
// other text as a simple value.
void WriteAlternatePaths(SXMPMeta* xmp, const std::string& structPath, const std::string& text);

}  // namespace ingredients
}  // namespace qelchrono

#endif
