/*
 * Wraps a 64-bit tick count in a value type whose comparisons work on the raw count, with seconds
 * derived only on request.
 */
#ifndef QELMEDIATYPES_TICKTIME_H
#define QELMEDIATYPES_TICKTIME_H

#include <cstdint>

namespace qelmediatypes {

// A point or length in time as a signed count of ticks, 254016000000 per
// second. The largest value stands for "unspecified".
class TickTime {
 public:
  static constexpr std::int64_t kTicksPerSecond = 254016000000LL;
  static constexpr std::int64_t kUnspecified = INT64_MAX;

  // A default-constructed time is zero, not unspecified.
  constexpr TickTime() noexcept : m_ticks(0) {}
  // Explicit, so a bare integer such as a frame number cannot silently become a tick count.
  constexpr explicit TickTime(std::int64_t ticks) noexcept : m_ticks(ticks) {}

  constexpr std::int64_t GetTicks() const noexcept { return m_ticks; }
  constexpr void SetTicks(std::int64_t ticks) noexcept { m_ticks = ticks; }
  constexpr bool IsUnspecified() const noexcept { return m_ticks == kUnspecified; }
  // Both operands become double first, keeping the fraction: 127008000000 ticks give 0.5. The
  // unspecified value is not singled out and yields about 36.3 million seconds, so test
  // IsUnspecified first.
  constexpr double GetSeconds() const noexcept {
    return static_cast<double>(m_ticks) / static_cast<double>(kTicksPerSecond);
  }

  friend constexpr bool operator==(TickTime a, TickTime b) noexcept { return a.m_ticks == b.m_ticks; }
  friend constexpr bool operator!=(TickTime a, TickTime b) noexcept { return a.m_ticks != b.m_ticks; }
  // Unspecified sorts after every other time.
  friend constexpr bool operator<(TickTime a, TickTime b) noexcept { return a.m_ticks < b.m_ticks; }
  friend constexpr bool operator<=(TickTime a, TickTime b) noexcept { return a.m_ticks <= b.m_ticks; }
  friend constexpr bool operator>(TickTime a, TickTime b) noexcept { return a.m_ticks > b.m_ticks; }
  friend constexpr bool operator>=(TickTime a, TickTime b) noexcept { return a.m_ticks >= b.m_ticks; }

 private:
  std::int64_t m_ticks;
};

}  // namespace qelmediatypes

#endif
