#ifndef QELCORE_SERIALIZATION_H
#define QELCORE_SERIALIZATION_H

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/shared_ptr.hpp>

#include "qelcore/Export.h"

namespace qelcore {
namespace serialization {

// A JSON value is a boost::any holding one of:
//   std::string, Object, Array, std::int64_t, std::uint64_t, double, bool, Null.
// Integers read from text become std::uint64_t when not negative, else
// std::int64_t.
typedef boost::any Variant;
typedef boost::shared_ptr<Variant> VariantPtr;
typedef std::map<std::string, VariantPtr> Object;
typedef std::vector<VariantPtr> Array;
struct Null {};

// Raised for text that is not JSON, or nested deeper than kMaxJSONDepth.
class QELCORE_API JSONError : public std::runtime_error {
 public:
  explicit JSONError(const std::string& what);
  ~JSONError() override;
};

constexpr int kMaxJSONDepth = 256;

QELCORE_API Variant JSONParse(const std::string& text);
// Prints `value` as compact UTF-8 JSON into *out, object members in the
// order of the std::map. An empty Variant, Null and a null VariantPtr print as
// null; bad UTF-8 inside a text prints as U+FFFD. False (and *out empty) when
// the tree holds a type that has no JSON form or is nested deeper than
// kMaxJSONDepth. `options` is reserved (pass 0).
QELCORE_API bool GetJSONUTF8String(std::string* out, const Variant& value, std::uint32_t options);
// Adds the member, replacing one of the same name.
QELCORE_API void AddToObject(Object& object, const std::string& name, const Variant& value);
QELCORE_API bool ObjectHasProperty(const Object& object, const std::string& name, std::uint32_t options);
// The member's value, or an empty Variant when absent.
QELCORE_API Variant GetVariantInObject(const Object& object, const std::string& name);

}  // namespace serialization
}  // namespace qelcore

#endif
