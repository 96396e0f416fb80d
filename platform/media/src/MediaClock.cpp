// The media clock readers. Until the container timing readers are in, every
// file reads as an empty clock.

#include "qelmedia/MediaClock.h"

namespace qelmedia {

MediaClock ReadMediaClock(const std::string&) { return {}; }

MediaClock ReadMediaClockFromBytes(std::string_view, const std::string&) { return {}; }

}  // namespace qelmedia
