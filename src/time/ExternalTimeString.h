#ifndef QELCHRONO_TIME_EXTERNALTIMESTRING_H
#define QELCHRONO_TIME_EXTERNALTIMESTRING_H

// Library-internal forms of the tick <-> external time string conversions,
// shared by the public statics of XMPDocOpsTemporal and the part strings.

#include <cstdint>
#include <string>
#include <string_view>

namespace qelchrono {
namespace ticks {

// Ticks of an external time string. The default rate is
// defaultNumerator/defaultDenominator; a usable rate found in the text is
// used instead and, when writtenNumerator/writtenDenominator are not null,
// stored there.
std::int64_t TimeTextToTicks(std::string_view text, std::int64_t defaultNumerator,
                             std::int64_t defaultDenominator, std::int64_t ticksPerSecond,
                             std::int64_t* writtenNumerator, std::int64_t* writtenDenominator);

// Appends the external time string of `ticks` to *out.
void AppendTimeText(std::string* out, std::int64_t ticks, std::int64_t numerator,
                    std::int64_t denominator, std::int64_t ticksPerSecond, bool withRate);

// Appends a number in decimal, as "%lli" prints it.
void AppendDecimal(std::string* out, std::int64_t value);

}  // namespace ticks
}  // namespace qelchrono

#endif
