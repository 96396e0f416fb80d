// The packet parser's two XML layers on the same bytes: whatever the in-place
// reader vouches for, expat (set up as the parser sets it up) must accept,
// with the same element, attribute and text events. Inputs the parser
// refuses before either layer sees them (invalid UTF-8, NUL) are skipped.
// fuzz-dictionaries: xmp
// fuzz-seeds: xmp
#include <expat.h>
#include <utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "parse/InSituXML.h"

namespace {

// Events as comparable strings, names in expat's "uri\1local\1prefix" form;
// text runs joined, as both layers may split them, and white space runs
// kept only where they are an element's whole content (the in-place reader
// hands on no others, and the tree builder ignores them).
struct Recorder : xmptk::XMLEventSink {
  std::vector<std::string> events;
  std::string text;
  bool refused = false;
  // Names handed out by Intern, with the namespace (and prefix) they were
  // written with.
  std::deque<xmptk::Namespace> namespaces;
  std::deque<xmptk::QName> names;
  // In-place reading: the child elements announced and seen, per open element.
  std::vector<std::pair<size_t, size_t>> open;

  void Flush(bool closing) {
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!text.empty() && (!blank || (closing && !events.empty() && events.back()[0] == 'S'))) {
      events.push_back("T" + text);
    }
    text.clear();
  }
  static std::string Expanded(const xmptk::QName* name, std::string_view local) {
    if (name == nullptr) return std::string(local);
    std::string out = name->ns->uri + "\x01" + name->local;
    if (!name->ns->prefix.empty()) out += "\x01" + name->ns->prefix;
    return out;
  }
  void StartElement(const xmptk::QName* name, const xmptk::XMLAttribute* attrs, size_t count,
                    xmptk::ChildElements children) override {
    if (!open.empty()) ++open.back().second;
    open.emplace_back(children.Count(), 0);
    StartRaw(Expanded(name, "?"), attrs, count);
  }
  void StartRaw(const std::string& name, const xmptk::XMLAttribute* attrs, size_t count) {
    Flush(false);
    std::string event = "S" + name;
    for (size_t i = 0; i < count; ++i) {
      event += "\x02" + Expanded(attrs[i].name, attrs[i].local) + "=" + std::string(attrs[i].value, attrs[i].length);
    }
    events.push_back(event);
  }
  void EndElement() override {
    Flush(true);
    events.push_back("E");
    if (!open.empty()) {
      if (open.back().first != open.back().second) {
        std::fprintf(stderr, "%zu child elements announced, %zu seen\n", open.back().first, open.back().second);
        std::abort();
      }
      open.pop_back();
    }
  }
  void Text(const char* s, size_t length) override { text.append(s, length); }
  bool Failed() const override { return false; }
  bool WantsAttributeNames() const override { return true; }
  const xmptk::QName* Intern(std::string_view uri, std::string_view prefix, std::string_view local) override {
    namespaces.push_back(xmptk::Namespace{std::string(uri), std::string(prefix)});
    names.push_back(xmptk::QName{&namespaces.back(), std::string(local), std::string()});
    return &names.back();
  }
};

void XMLCALL OnStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
  std::vector<xmptk::XMLAttribute> list;
  for (int i = 0; attrs[i] != nullptr; i += 2) {
    // Expanded names as expat gives them, in place of the local name.
    list.push_back(xmptk::XMLAttribute{nullptr, attrs[i], attrs[i + 1], std::strlen(attrs[i + 1])});
  }
  // The in-place reader gives an element in no namespace no name (the tree
  // builder needs none).
  const bool namespaced = std::strchr(name, '\x01') != nullptr;
  static_cast<Recorder*>(ud)->StartRaw(namespaced ? name : "?", list.data(), list.size());
}
void XMLCALL OnEnd(void* ud, const XML_Char*) { static_cast<Recorder*>(ud)->EndElement(); }
void XMLCALL OnText(void* ud, const XML_Char* s, int len) {
  static_cast<Recorder*>(ud)->Text(s, static_cast<size_t>(len));
}
void XMLCALL OnDoctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<Recorder*>(ud)->refused = true;
}
void XMLCALL OnEntityDecl(void* ud, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                          const XML_Char*, const XML_Char*) {
  static_cast<Recorder*>(ud)->refused = true;
}

// expat's reading; false when expat refuses the bytes.
bool ReadWithExpat(std::string_view bytes, Recorder* recorder) {
  XML_Parser parser = XML_ParserCreateNS("UTF-8", '\x01');
  XML_SetUserData(parser, recorder);
  XML_SetReturnNSTriplet(parser, 1);
  XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
  XML_SetElementHandler(parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(parser, OnText);
  XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
  XML_SetEntityDeclHandler(parser, OnEntityDecl);
  const bool ok = XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) == XML_STATUS_OK;
  XML_ParserFree(parser);
  recorder->Flush(false);
  return ok && !recorder->refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size == 0 || std::memchr(data, 0, size) != nullptr) return 0;
  if (utf8::find_invalid(bytes.begin(), bytes.end()) != bytes.end()) return 0;
  Recorder fast;
  if (!xmptk::ReadInSitu(bytes, fast)) return 0;
  fast.Flush(false);
  Recorder reference;
  if (!ReadWithExpat(bytes, &reference)) {
    std::fprintf(stderr, "the in-place reader took what expat refuses:\n%.*s\n", static_cast<int>(size), bytes.data());
    std::abort();
  }
  if (fast.events != reference.events) {
    std::fprintf(stderr, "the XML layers disagree on:\n%.*s\n", static_cast<int>(size), bytes.data());
    for (size_t i = 0; i < fast.events.size() || i < reference.events.size(); ++i) {
      std::fprintf(stderr, "  in place: %s\n  expat:    %s\n", i < fast.events.size() ? fast.events[i].c_str() : "-",
                   i < reference.events.size() ? reference.events[i].c_str() : "-");
    }
    std::abort();
  }
  return 0;
}
