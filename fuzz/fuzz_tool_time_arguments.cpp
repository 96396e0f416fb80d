// Drives the tool's time arguments: the time, range and frame-rate texts
// people type, and the timecode and seconds printed for any tick count at
// any rate (rates come from files too, up to INT64_MAX/1). Besides the
// sanitizers it checks what must hold: a parsed time is a real time (never
// the unspecified INT64_MAX unless "max" was typed), ticks typed as ticks
// read back exactly, and a parsed range never starts at "max".
// fuzz-dictionaries: time
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <qelchrono/TimeText.h>

namespace {

using namespace qelchrono;

// The input is the typed text, then optionally "\n" and up to 24 bytes of
// tick count and rate for the printers.
std::int64_t Take64(const char*& data, size_t& size) {
  std::int64_t v = 0;
  const size_t n = size < 8 ? size : 8;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

[[noreturn]] void Fail(const std::string& text, const char* what) {
  std::fprintf(stderr, "\"%s\": %s\n", text.c_str(), what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = std::min(input.find('\n'), input.size());
  const std::string text(input.substr(0, newline));
  const char* numbers = input.data() + newline;
  size_t left = input.size() - newline;
  if (left > 0) {
    ++numbers;
    --left;
  }
  const std::int64_t ticks = Take64(numbers, left);
  const std::int64_t numerator = Take64(numbers, left);
  const FrameRate rate{numerator, Take64(numbers, left)};

  (void)FormatSeconds(ticks);
  (void)FormatTimecode(ticks, rate);
  (void)IsDropFrameRate(rate);

  try {
    const TimeValue value = ParseTimeArgument(text);
    const bool typedMax = text == "max" || text == "maximum";
    if (value.ticks == INT64_MAX && !typedMax) Fail(text, "read as the unspecified time");
    if (value.ticks == INT64_MIN) Fail(text, "read as INT64_MIN");
    (void)FormatTimecode(value.ticks, value.rate);
  } catch (const TimeSyntaxError&) {
  }
  try {
    const TimeRange range = ParseTimeRange(text);
    if (range.start.ticks == INT64_MAX) Fail(text, "a range starting at max");
  } catch (const TimeSyntaxError&) {
  }
  try {
    const FrameRate parsed = ParseFrameRate(text);
    if (!parsed.IsSet()) Fail(text, "a frame rate that is not above zero");
    (void)FormatTimecode(ticks, parsed);
  } catch (const TimeSyntaxError&) {
  }

  if (ticks != INT64_MAX && ticks != INT64_MIN && ticks != -INT64_MAX) {
    const std::string typed = std::to_string(ticks) + "t";
    if (ParseTimeArgument(typed).ticks != ticks) Fail(typed, "ticks did not read back");
  }
  return 0;
}
