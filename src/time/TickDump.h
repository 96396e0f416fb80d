#ifndef QELCHRONO_TIME_TICKDUMP_H
#define QELCHRONO_TIME_TICKDUMP_H

// How every debug dump prints a time: the tick count, the seconds, and a
// mark when it is the unspecified time, then the end of the line.

#include <qelchrono/SaturatingTicks.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include <cstdint>
#include <cstdio>

namespace qelchrono {
namespace ticks {

// "='TIME_UNSPECIFIED'" for the unspecified value, then the line's end.
inline void PrintUnspecifiedMarkAndEnd(std::int64_t value) {
  if (value == kTickUnspecified) {
    std::printf("='TIME_UNSPECIFIED'");
  }
  std::printf("\n");
}

// "'<ticks>'='<seconds> secs'", the mark, the line's end.
inline void PrintTickTime(std::int64_t ticks) {
  std::printf("'%15lld'='%20.15f secs'", static_cast<long long>(ticks),
              static_cast<double>(ticks) / static_cast<double>(XMPDocOpsTemporal::kTicksPerSecond));
  PrintUnspecifiedMarkAndEnd(ticks);
}

}  // namespace ticks
}  // namespace qelchrono

#endif
