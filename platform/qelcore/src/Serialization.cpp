/*
 * Turns JSON text into a tree of Variants and back. JSONParse feeds nlohmann's SAX events to a
 * builder that keeps the open containers on a stack and hands each finished value to its parent,
 * the last one becoming the root. Printing goes the other way through a temporary nlohmann tree,
 * which ToJSON fills recursively before it is dumped. Both directions accept at most kMaxJSONDepth
 * nested containers. Parse failures surface as JSONError, while unprintable trees give a false
 * return.
 */
#include "qelcore/Serialization.h"

#include <utility>

#include <boost/make_shared.hpp>
#include <nlohmann/json.hpp>

namespace qelcore {
namespace serialization {

JSONError::JSONError(const std::string& what) : std::runtime_error(what) {}
JSONError::~JSONError() = default;

namespace {

using json = nlohmann::json;

// Builds the Variant tree straight from nlohmann's SAX events, so no second
// tree is made and nesting is checked before it can grow.
class VariantBuilder : public nlohmann::json_sax<json> {
 public:
  Variant TakeRoot() { return std::move(m_root); }
  const std::string& Error() const { return m_error; }

  bool null() override { return AddValue(Variant(Null())); }
  bool boolean(bool value) override { return AddValue(Variant(value)); }
  bool number_integer(number_integer_t value) override { return AddValue(Variant(static_cast<std::int64_t>(value))); }
  bool number_unsigned(number_unsigned_t value) override {
    return AddValue(Variant(static_cast<std::uint64_t>(value)));
  }
  // Integers too large for 64 bits also arrive here, so they become doubles and may lose digits.
  bool number_float(number_float_t value, const string_t&) override { return AddValue(Variant(static_cast<double>(value))); }
  bool string(string_t& value) override { return AddValue(Variant(std::move(value))); }
  bool binary(binary_t&) override {
    m_error = "JSON binary values are not supported";
    return false;
  }

  bool start_object(std::size_t) override { return Open(Variant(Object())); }
  bool key(string_t& name) override {
    m_stack.back().pendingKey = std::move(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(Variant(Array())); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    m_error = error.what();
    return false;
  }

 private:
  // One container still being read. The key is kept per frame, so names inside a nested object do
  // not overwrite the one its parent is waiting to fill.
  struct Frame {
    explicit Frame(Variant&& container) : value(std::move(container)) {}
    Variant value;  // an Object or an Array being filled
    std::string pendingKey;
  };

  // Stores a finished value in the innermost open container, or as the root when none is open.
  bool AddValue(Variant&& value) {
    if (m_stack.empty()) {
      m_root = std::move(value);
      return true;
    }
    Frame& top = m_stack.back();
    VariantPtr item = boost::make_shared<Variant>(std::move(value));
    if (Object* object = boost::any_cast<Object>(&top.value)) {
      (*object)[top.pendingKey] = std::move(item);  // a repeated name keeps the last value
    } else {
      boost::any_cast<Array>(&top.value)->push_back(std::move(item));
    }
    return true;
  }

  bool Open(Variant&& container) {
    // Checked before the push: with 256 containers open, the 257th is refused and the false return
    // stops the parser.
    if (m_stack.size() >= static_cast<std::size_t>(kMaxJSONDepth)) {
      m_error = "JSON text nested deeper than " + std::to_string(kMaxJSONDepth) + " levels";
      return false;
    }
    m_stack.emplace_back(std::move(container));
    return true;
  }

  bool Close() {
    // The frame is popped before the value is added, so that the parent is on top. For {"a":[1]}
    // the array leaves the stack first and is then stored under "a" in the object.
    Variant finished = std::move(m_stack.back().value);
    m_stack.pop_back();
    return AddValue(std::move(finished));
  }

  Variant m_root;
  std::vector<Frame> m_stack;
  std::string m_error;
};

// Converts a Variant into nlohmann's tree for printing. False for a type
// without a JSON form or a tree deeper than kMaxJSONDepth.
bool ToJSON(const Variant& value, json& out, int depth) {
  if (value.empty() || value.type() == typeid(Null)) {
    out = nullptr;
  } else if (const std::string* text = boost::any_cast<std::string>(&value)) {
    out = *text;
  } else if (const std::int64_t* signedValue = boost::any_cast<std::int64_t>(&value)) {
    out = *signedValue;
  } else if (const std::uint64_t* unsignedValue = boost::any_cast<std::uint64_t>(&value)) {
    out = *unsignedValue;
  } else if (const double* real = boost::any_cast<double>(&value)) {
    // NaN and infinities have no JSON form; nlohmann prints them as null.
    out = *real;
  } else if (const bool* flag = boost::any_cast<bool>(&value)) {
    out = *flag;
  } else if (const Object* object = boost::any_cast<Object>(&value)) {
    // The root has depth 0, so containers at depths 0 to 255 pass, the same 256 levels the parser
    // allows.
    if (depth >= kMaxJSONDepth) return false;
    out = json::object();
    for (const auto& member : *object) {
      // The new slot starts as null, which is what a null member pointer leaves in place.
      json& slot = out[member.first];
      if (member.second && !ToJSON(*member.second, slot, depth + 1)) return false;
    }
  } else if (const Array* array = boost::any_cast<Array>(&value)) {
    if (depth >= kMaxJSONDepth) return false;
    out = json::array();
    for (const VariantPtr& item : *array) {
      json slot;  // a null pointer prints as null
      if (item && !ToJSON(*item, slot, depth + 1)) return false;
      out.push_back(std::move(slot));
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

Variant JSONParse(const std::string& text) {
  VariantBuilder builder;
  const bool ok = json::sax_parse(text, &builder, json::input_format_t::json, /*strict=*/true,
                                  /*ignore_comments=*/false);
  if (!ok) throw JSONError(builder.Error().empty() ? std::string("not a JSON text") : builder.Error());
  return builder.TakeRoot();
}

bool GetJSONUTF8String(std::string* out, const Variant& value, std::uint32_t /*options*/) {
  if (out == nullptr) return false;
  // Cleared before the conversion so that a failure leaves no old text behind.
  out->clear();
  json tree;
  if (!ToJSON(value, tree, 0)) return false;
  // Bad UTF-8 inside a text is printed as U+FFFD instead of throwing.
  *out = tree.dump(-1, ' ', false, json::error_handler_t::replace);
  return true;
}

void AddToObject(Object& object, const std::string& name, const Variant& value) {
  // A fresh Variant replaces the pointer, so another Object sharing the old member keeps its
  // value. Containers inside `value` still share their children with the source.
  object[name] = boost::make_shared<Variant>(value);
}

bool ObjectHasProperty(const Object& object, const std::string& name, std::uint32_t /*options*/) {
  return object.find(name) != object.end();
}

Variant GetVariantInObject(const Object& object, const std::string& name) {
  const auto found = object.find(name);
  // A null member pointer looks the same as an absent name here; ObjectHasProperty tells them
  // apart.
  if (found == object.end() || !found->second) return Variant();
  return *found->second;
}

}  // namespace serialization
}  // namespace qelcore
