/*
 * Reads a part's text into a tick range through ParsePart, whose rates are parsed but not handed
 * on.
 */
#include <qelchrono/TickRange.h>
#include <qelchrono/XMPDocOpsTemporal.h>

namespace qelchrono {

TickRange ParsePartTimes(const std::string& part, std::string* path) {
  TickRange range;
  std::int64_t startNumerator = 1;
  std::int64_t startDenominator = 1;
  std::int64_t durationNumerator = 1;
  std::int64_t durationDenominator = 1;
  std::string pathText;
  // ParsePart is given a place for the path even when the caller wants none; pathText takes it
  // then.
  XMPDocOpsTemporal::ParsePart(part.c_str(), &range.start, &startNumerator, &startDenominator, &range.duration,
                               &durationNumerator, &durationDenominator, kTickUnspecified,
                               path != nullptr ? path : &pathText);
  return range;
}

}  // namespace qelchrono
