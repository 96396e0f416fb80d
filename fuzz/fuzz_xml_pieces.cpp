// The in-place reader on the same bytes whole and in pieces (as it reads
// packets above 128 MB), the piece size taken from the first byte: whatever
// it reads in pieces it reads whole, with the same element, attribute and
// text events, and every count of child elements it gives in pieces is the
// real one. (Giving up in pieces where the whole reading does not is allowed:
// expat then reads the packet.) Inputs the parser refuses before either
// reading sees them (invalid UTF-8, NUL) are skipped.
// fuzz-dictionaries: xmp
// fuzz-seeds: xmp
#include <utf8.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parse/InSituXML.h"

namespace {

struct Recorder : xmptk::XMLEventSink {
  std::vector<std::string> events;
  std::string text;
  std::deque<xmptk::Namespace> namespaces;
  std::deque<xmptk::QName> names;
  std::vector<std::pair<long, long>> open;  // child elements announced (-1: not known), seen

  void Flush() {
    if (!text.empty()) events.push_back("T" + text);
    text.clear();
  }
  static std::string Expanded(const xmptk::QName* name, std::string_view local) {
    if (name == nullptr) return std::string(local);
    return name->ns->uri + "\x01" + name->local + "\x01" + name->ns->prefix;
  }
  void StartElement(const xmptk::QName* name, const xmptk::XMLAttribute* attrs, size_t count,
                    xmptk::ChildElements children) override {
    Flush();
    if (!open.empty()) ++open.back().second;
    open.emplace_back(children.Known() ? static_cast<long>(children.Count()) : -1, 0);
    std::string event = "S" + Expanded(name, "?");
    for (size_t i = 0; i < count; ++i) {
      event += "\x02" + Expanded(attrs[i].name, attrs[i].local) + "=" + std::string(attrs[i].value, attrs[i].length);
    }
    events.push_back(event);
  }
  void EndElement() override {
    Flush();
    events.push_back("E");
    if (!open.empty()) {
      if (open.back().first >= 0 && open.back().first != open.back().second) {
        std::fprintf(stderr, "%ld child elements announced, %ld seen\n", open.back().first, open.back().second);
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t pieceSize = 1 + data[0];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (std::memchr(bytes.data(), 0, bytes.size()) != nullptr) return 0;
  if (utf8::find_invalid(bytes.begin(), bytes.end()) != bytes.end()) return 0;
  Recorder pieces;
  if (!xmptk::ReadInSituInPieces(bytes, pieces, pieceSize)) return 0;
  pieces.Flush();
  Recorder whole;
  if (!xmptk::ReadInSitu(bytes, whole)) {
    std::fprintf(stderr, "read in pieces of %zu, given up whole:\n%.*s\n", pieceSize, static_cast<int>(bytes.size()),
                 bytes.data());
    std::abort();
  }
  whole.Flush();
  if (pieces.events != whole.events) {
    std::fprintf(stderr, "in pieces of %zu and whole the readings disagree on:\n%.*s\n", pieceSize,
                 static_cast<int>(bytes.size()), bytes.data());
    for (size_t i = 0; i < pieces.events.size() || i < whole.events.size(); ++i) {
      std::fprintf(stderr, "  pieces: %s\n  whole:  %s\n", i < pieces.events.size() ? pieces.events[i].c_str() : "-",
                   i < whole.events.size() ? whole.events[i].c_str() : "-");
    }
    std::abort();
  }
  return 0;
}
