#ifndef QELCHRONO_TOOLS_OUTPUT_TEXTSINK_H
#define QELCHRONO_TOOLS_OUTPUT_TEXTSINK_H

// The text a reading command writes for one file. The formats append to
// Text() and call RecordDone() after each record. A sink with a drain hands
// its text on in blocks of kBlockBytes and reuses its buffer, so a report of
// many megabytes goes out through one buffer that stays in the cache instead
// of a string as large as the report; a sink without one keeps everything
// for Take() (a file of a many-file run, printed in file order later).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace qelchrono::tool {

class TextSink {
 public:
  // Large enough that a write call costs nothing beside the text, small
  // enough to stay in the cache between filling and writing.
  static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

  using Drain = std::function<void(std::string_view)>;

  TextSink() = default;
  explicit TextSink(Drain drain) : m_drain(std::move(drain)) {}
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;

  std::string& Text() { return m_text; }
  void Append(std::string_view text) {
    m_text.append(text.data(), text.size());
    RecordDone();
  }
  // Hands a full block on (with a drain).
  void RecordDone() {
    if (m_drain && m_text.size() >= kBlockBytes) Pass();
  }
  // Hands on what is left (with a drain).
  void Flush() {
    if (m_drain && !m_text.empty()) Pass();
  }
  // The text kept (without a drain); the sink is empty afterwards.
  std::string Take() { return std::move(m_text); }

 private:
  void Pass();

  Drain m_drain;
  std::string m_text;
};

}  // namespace qelchrono::tool

#endif
