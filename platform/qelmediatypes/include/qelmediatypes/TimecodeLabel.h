#ifndef QELMEDIATYPES_TIMECODELABEL_H
#define QELMEDIATYPES_TIMECODELABEL_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace qelmediatypes {

// A timecode label, "HH:MM:SS:FF", of a frame counted from 00:00:00:00 at
// a whole number of frames per timecode second (the nominal rate: 30 for
// 30000/1001). Drop-frame counting ("HH:MM:SS;FF") exists at multiples of
// 30 frames a second: the first framesPerSecond/15 labels (00 and 01 at 30)
// of every minute but each tenth are skipped, so that the labels keep pace
// with a clock at N*30000/1001 frames a second; the frames themselves are
// all counted. Which rates count drop-frame is the caller's rule (a file's
// flag, a rate of N*30000/1001); the label arithmetic is here, once.
struct TimecodeLabel {
  std::int64_t hours = 0;
  std::int64_t minutes = 0;
  std::int64_t seconds = 0;
  std::int64_t frames = 0;
  bool dropFrame = false;  // counted drop-frame (written with ';')

  // Whether drop-frame labels exist at `framesPerSecond`.
  static constexpr bool CanDropFrames(std::int64_t framesPerSecond) {
    return framesPerSecond > 0 && framesPerSecond % 30 == 0;
  }
  // Labels skipped at each minute not divisible by ten.
  static constexpr std::int64_t DroppedPerMinute(std::int64_t framesPerSecond) { return framesPerSecond / 15; }

  // The label of frame `frame` (negative counts as 0) at `framesPerSecond`
  // (>= 1), counted drop-frame when `dropFrame` and CanDropFrames. Hours are
  // not wrapped or bounded.
  static constexpr TimecodeLabel OfFrame(std::int64_t frame, std::int64_t framesPerSecond, bool dropFrame) {
    const std::int64_t fps = framesPerSecond;
    const std::int64_t drop = dropFrame && CanDropFrames(fps) ? DroppedPerMinute(fps) : 0;
    Wide label = frame > 0 ? frame : 0;
    if (drop > 0) {
      // The real frame count into the label count: add back the labels
      // skipped before it.
      const Wide perMinute = Wide{fps} * 60 - drop;
      const Wide perTenMinutes = Wide{fps} * 600 - drop * 9;
      const Wide tens = label / perTenMinutes, rest = label % perTenMinutes;
      label += drop * 9 * tens + (rest > drop ? drop * ((rest - drop) / perMinute) : 0);
    }
    const Wide wholeSeconds = label / fps;
    TimecodeLabel result;
    result.hours = static_cast<std::int64_t>(wholeSeconds / 3600);
    result.minutes = static_cast<std::int64_t>(wholeSeconds / 60 % 60);
    result.seconds = static_cast<std::int64_t>(wholeSeconds % 60);
    result.frames = static_cast<std::int64_t>(label % fps);
    result.dropFrame = drop > 0;
    return result;
  }

  enum class Fault {
    kNone,
    kFieldOutOfRange,   // hours below 0, minutes or seconds outside 0..59
    kFrameOutOfRange,   // a frame field not below framesPerSecond
    kNotDropFrameRate,  // a drop-frame label where the rate counts straight
    kDroppedLabel,      // a label drop-frame counting skips
    kTooLarge,          // beyond the frame numbers int64 holds
  };

  // The frame number of this label at `framesPerSecond` (>= 1); a
  // drop-frame label needs `dropFrameRate` (and CanDropFrames). `*frame` is
  // set only when the fault is kNone. The checks run in the order of the
  // faults above.
  constexpr Fault ToFrame(std::int64_t framesPerSecond, bool dropFrameRate, std::int64_t* frame) const {
    const std::int64_t fps = framesPerSecond;
    if (minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59 || hours < 0) return Fault::kFieldOutOfRange;
    if (frames < 0 || frames >= fps) return Fault::kFrameOutOfRange;
    Wide count = (Wide{hours} * 3600 + minutes * 60 + seconds) * fps + frames;
    if (dropFrame) {
      if (!dropFrameRate || !CanDropFrames(fps)) return Fault::kNotDropFrameRate;
      const std::int64_t drop = DroppedPerMinute(fps);
      if (seconds == 0 && frames < drop && minutes % 10 != 0) return Fault::kDroppedLabel;
      const Wide allMinutes = Wide{hours} * 60 + minutes;
      count -= drop * (allMinutes - allMinutes / 10);
    }
    if (count > INT64_MAX) return Fault::kTooLarge;
    *frame = static_cast<std::int64_t>(count);
    return Fault::kNone;
  }

  // "HH:MM:SS:FF", ';' before the frames when drop-frame; each field two
  // digits at least.
  std::string Text() const {
    char text[96];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld%c%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds), dropFrame ? ';' : ':',
                  static_cast<long long>(frames));
    return text;
  }

 private:
  // 128-bit steps: a label count of a frame near INT64_MAX passes int64.
  __extension__ typedef __int128 Wide;
};

}  // namespace qelmediatypes

#endif
