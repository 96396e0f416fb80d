#ifndef QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H
#define QELCHRONO_TOOLS_COMMANDS_DOCUMENTRATE_H

// Times typed without a rate, read at the document's own frame rate (its
// first track's, else the media's).

#include <functional>
#include <memory>
#include <string>

#include <qelchrono/MediaDocument.h>
#include <qelchrono/TimeText.h>

namespace qelchrono::tool {

// ParseTimeOption, with timecode that has no "@rate" read as ParseTimeText
// reads it for the document; `composition` gives the document's composition
// (asked for only then).
TimeValue ParseDocumentTimeOption(const std::string& option, const std::string& text, const MediaDocument& document,
                                  const std::function<std::shared_ptr<const XMPComposition>()>& composition);

}  // namespace qelchrono::tool

#endif
