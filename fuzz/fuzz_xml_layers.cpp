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
#include <string>
#include <string_view>
#include <vector>

#include "parse/InSituXML.h"

namespace {

// Events as comparable strings; text runs joined, as both layers may split them.
struct Recorder : xmptk::XMLEventSink {
  std::vector<std::string> events;
  std::string text;
  bool refused = false;

  void Flush() {
    if (!text.empty()) events.push_back("T" + text);
    text.clear();
  }
  void StartElement(const char* name, const char** attrs) override {
    Flush();
    std::string event = std::string("S") + name;
    for (int i = 0; attrs[i] != nullptr; i += 2) event += std::string("\x02") + attrs[i] + "=" + attrs[i + 1];
    events.push_back(event);
  }
  void EndElement() override {
    Flush();
    events.push_back("E");
  }
  void Text(const char* s, size_t length) override { text.append(s, length); }
  bool Failed() const override { return false; }
};

void XMLCALL OnStart(void* ud, const XML_Char* name, const XML_Char** attrs) {
  static_cast<Recorder*>(ud)->StartElement(name, attrs);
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
  recorder->Flush();
  return ok && !recorder->refused;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (size == 0 || std::memchr(data, 0, size) != nullptr) return 0;
  if (utf8::find_invalid(bytes.begin(), bytes.end()) != bytes.end()) return 0;
  Recorder fast;
  if (!xmptk::ReadInSitu(bytes, fast)) return 0;
  fast.Flush();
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
