#ifndef QELCHRONO_TOOLS_MODEL_SHOWNKEYWORDS_H
#define QELCHRONO_TOOLS_MODEL_SHOWNKEYWORDS_H

// Keywords as people should see them. The collector hands a marker's
// keywords on as cue points ("keywordExtQELv1_<id>" with a small JSON
// object); the table and the picture show them as keywords instead.

#include <cstdint>
#include <string>
#include <vector>

#include <qelchrono/XMPTemporalMetadataInfo.h>

namespace qelchrono::tool {

struct ShownKeyword {
  std::string name;
  std::string payload;
  std::uint32_t color = 0;
};

// True for a cue point that carries a keyword.
bool IsKeywordCuePoint(const XMPCuePointParam& cue);

// The record's keywords and the keywords carried by its cue points, in that
// order; a cue point whose JSON does not read is left out.
std::vector<ShownKeyword> KeywordsOf(const XMPTemporalMetadataInfo& info);

}  // namespace qelchrono::tool

#endif
