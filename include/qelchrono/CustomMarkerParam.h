/*
 * Holds two owned texts that start out empty and are stored as given, with no check on their
 * content, so an empty key is accepted.
 */
#ifndef QELCHRONO_CUSTOMMARKERPARAM_H
#define QELCHRONO_CUSTOMMARKERPARAM_H

#include <utility>

#include <qelchrono/Export.h>
#include <qelcore/UTF.h>

namespace qelchrono {

// One key/value pair of a Marker's cue point list, as UTF-16 texts.
class QELCHRONO_API CustomMarkerParam {
 public:
  typedef qelcore::utility::UTF16String UTF16String;

  CustomMarkerParam() = default;
  CustomMarkerParam(const UTF16String& key, const UTF16String& value) : m_key(key), m_value(value) {}
  // Chosen only when both arguments are rvalues; if either is an lvalue, the constructor above
  // copies both.
  CustomMarkerParam(UTF16String&& key, UTF16String&& value) noexcept
      : m_key(std::move(key)), m_value(std::move(value)) {}

  // The reference points into this object, so a later SetKey shows through it.
  const UTF16String& GetKey() const noexcept { return m_key; }
  const UTF16String& GetValue() const noexcept { return m_value; }
  void SetKey(const UTF16String& key) { m_key = key; }
  void SetValue(const UTF16String& value) { m_value = value; }

  // Order counts: ("a", "b") differs from ("b", "a").
  friend bool operator==(const CustomMarkerParam& a, const CustomMarkerParam& b) {
    return a.m_key == b.m_key && a.m_value == b.m_value;
  }
  friend bool operator!=(const CustomMarkerParam& a, const CustomMarkerParam& b) { return !(a == b); }

 private:
  UTF16String m_key;
  UTF16String m_value;
};

}  // namespace qelchrono

#endif
