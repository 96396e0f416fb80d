/*
 * Parses the text forms of a collection request and runs the request against a document.
 * ParseTypeList and ParseOptions turn command line text into marker types and option bits, and
 * throw ArgumentError on bad input. Collect hands the options and time range to the collector,
 * then Filter drops markers whose type was not asked for. Report records pass through the filter
 * untouched.
 */
#include <qelchrono/CollectRequest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>

#include <qelchrono/DocumentError.h>
#include <qelchrono/XMPTemporalMetadataCollector.h>

namespace qelchrono {
namespace {

// Folds ASCII letters only, independent of the locale; bytes of other characters must match
// exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

CollectRequest CollectRequest::OnlyTypes(CollectRequest request, std::vector<std::string> types) {
  // An empty list keeps every marker in markerTypes; "none" is asked for by
  // collecting no markers at all.
  if (types.empty())
    request.options &= ~static_cast<XMP_OptionBits>(XMPTemporalMetadataCollector::kCollectBaseDocumentMarkers |
                                                    XMPTemporalMetadataCollector::kCollectNestedMarkers);
  request.markerTypes = std::move(types);
  return request;
}

// Splits at commas and trims spaces around each name, so "Comment, Chapter" gives two types. Empty
// text gives an empty list, but an empty name between or after commas throws, as in "Comment,".
std::vector<std::string> CollectRequest::ParseTypeList(std::string_view text) {
  std::vector<std::string> types;
  if (text.empty()) return types;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = text.find(',', from);
    std::string_view name = text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) throw ArgumentError("--types: empty type name in '" + std::string(text) + "'");
    types.emplace_back(name);
    if (comma == std::string_view::npos) break;
    // After a trailing comma this equals the text's size, which substr accepts; the empty name it
    // yields is then rejected.
    from = comma + 1;
  }
  return types;
}

// An empty markerTypes means no restriction, not that nothing is kept.
bool CollectRequest::KeepsMarkerType(std::string_view type) const {
  if (markerTypes.empty()) return true;
  for (const std::string& kept : markerTypes)
    if (SameIgnoringCase(kept, type)) return true;
  return false;
}

bool CollectRequest::HasMarkerType(const Collection& records, std::string_view type) {
  for (const auto& [key, info] : records)
    if (IsMarkerRecord(info) && SameIgnoringCase(MarkerTypeOf(info), type)) return true;
  return false;
}

void CollectRequest::Filter(Collection& records) const {
  if (markerTypes.empty()) return;
  // erase returns the iterator after the removed record, so the loop must not advance again in
  // that case.
  for (auto it = records.begin(); it != records.end();)
    it = !IsMarkerRecord(it->second) || KeepsMarkerType(MarkerTypeOf(it->second)) ? std::next(it) : records.erase(it);
}

Collection CollectRequest::Collect(const SXMPMeta& document) const {
  // The options are narrowed to one byte here, so a bit above the low eight would be lost
  // silently. ParseOptions accepts no number above 0x7F, which fits.
  XMPTemporalMetadataCollector collector(static_cast<unsigned char>(options), document, start, duration);
  Collection records = collector.TakeXMPTemporalMetadataInfoCollection();
  Filter(records);
  return records;
}

// Reads either one number or a comma-separated list of names, chosen by whether the first
// character is a digit. Names must match exactly and are not trimmed, so "dag, base-report" fails
// on the space. Empty text also throws, because the loop runs once with an empty name.
XMP_OptionBits CollectRequest::ParseOptions(std::string_view text) {
  using Collector = XMPTemporalMetadataCollector;
  static const struct {
    const char* name;
    unsigned bit;
  } kNames[] = {{"base-report", Collector::kCollectBaseDocumentReport},
                {"component-reports", Collector::kCollectComponentReports},
                {"base-markers", Collector::kCollectBaseDocumentMarkers},
                {"nested-markers", Collector::kCollectNestedMarkers},
                {"ignore-mask", Collector::kCollectIgnoreMaskMarkers},
                {"normalize-reversed", Collector::kCollectNormalizeReversed},
                {"dag", Collector::kCollectDAGOpt}};
  constexpr unsigned long kAllOptions = Collector::kCollectDefaultOptions | Collector::kCollectIgnoreMaskMarkers |
                                        Collector::kCollectNormalizeReversed | Collector::kCollectDAGOpt;
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    // strtoul reports overflow only through errno and never clears it, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    const std::string digits(text);
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8 and "10" is 10. "08" is
    // refused, because parsing stops at the 8 and leaves text behind.
    unsigned long value = std::strtoul(digits.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value > kAllOptions)
      throw ArgumentError("--options: '" + std::string(text) + "' is not a number from 0 to 0x7F");
    return static_cast<XMP_OptionBits>(value);
  }
  unsigned bits = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t comma = text.find(',', pos);
    std::string_view name = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    bool known = false;
    for (const auto& n : kNames)
      if (name == n.name) {
        bits |= n.bit;
        known = true;
      }
    if (!known)
      throw ArgumentError("--options: unknown option '" + std::string(name) +
                       "' (base-report, component-reports, base-markers, nested-markers, ignore-mask, "
                       "normalize-reversed, dag, or a number)");
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  return bits;
}

}  // namespace qelchrono
