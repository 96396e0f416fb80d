/*
 * Chooses a rate at which the given markers fall on whole frames: the first track's rate if all of
 * them fit, otherwise one frame per tick, which fits any time.
 */
#include "model/MarkerRate.h"

#include <optional>

#include <qelchrono/XMPComposition.h>
#include <qelchrono/XMPDocOpsTemporal.h>

#include "model/DocumentIndex.h"

namespace qelchrono::tool {
namespace {
// Needed for the products below: one hour of ticks times 30000 is about 2.7e19, beyond a signed
// 64-bit integer.
__extension__ typedef __int128 Int128;
}  // namespace

bool IsWholeFrames(std::int64_t ticks, FrameRate rate) {
  if (ticks == XMPDocOpsTemporal::kTimeUnspecified) return true;
  // Cross-multiplied to avoid fractions: at 25/1 a frame is 10160640000 ticks, and that times 25
  // leaves remainder 0.
  return static_cast<Int128>(ticks) * rate.numerator %
             (static_cast<Int128>(rate.denominator) * XMPDocOpsTemporal::kTicksPerSecond) ==
         0;
}

FrameRate DefaultMarkerRate(const SXMPMeta& meta, const MarkerList& markers) {
  const FrameRate ticks{XMPDocOpsTemporal::kTicksPerSecond, 1};
  const std::optional<FrameRate> firstTrackRate = FirstTrackRate(XMPComposition(meta));
  if (!firstTrackRate || !firstTrackRate->IsSet()) return ticks;
  const FrameRate rate = *firstTrackRate;
  // One misfit decides for the whole list; null entries are passed over, and an empty list keeps
  // the track's rate.
  for (const auto& marker : markers)
    if (marker && (!IsWholeFrames(marker->GetStartTime().GetTicks(), rate) ||
                   !IsWholeFrames(marker->GetDuration().GetTicks(), rate)))
      return ticks;
  return rate;
}

}  // namespace qelchrono::tool
