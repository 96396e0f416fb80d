// chapters: the plain chapter list video sites read from a description,
// "MM:SS Title" a line ("H:MM:SS Title" once the list passes an hour),
// seconds rounded down. Sites want the first entry at 00:00 and the times
// strictly ascending: a list that starts later gets a "Start" entry, and
// chapters that fall in the same second are one entry.

#include <cinttypes>
#include <cstdio>

#include "format/Formats.h"

namespace qelchrono::tool {

std::string FormatChapterList(const std::vector<Chapter>& chapters) {
  const std::int64_t tps = XMPDocOpsTemporal::kTicksPerSecond;
  struct Entry {
    std::int64_t second;
    std::string title;
  };
  std::vector<Entry> entries;
  for (const Chapter& c : chapters) {
    std::string title = c.title;
    for (char& ch : title)
      if (ch == '\n' || ch == '\r') ch = ' ';
    const std::int64_t second = c.start < 0 ? 0 : c.start / tps;
    if (!entries.empty() && entries.back().second == second) entries.back().title += " / " + title;
    else entries.push_back(Entry{second, title});
  }
  if (entries.empty()) return "";
  if (entries.front().second != 0) entries.insert(entries.begin(), Entry{0, "Start"});
  const bool hours = entries.back().second >= 3600;
  std::string out;
  for (const Entry& e : entries) {
    const std::int64_t s = e.second;
    char buf[48];
    if (hours)
      std::snprintf(buf, sizeof buf, "%" PRId64 ":%02d:%02d", s / 3600, static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    else
      std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02d", s / 60, static_cast<int>(s % 60));
    out += std::string(buf) + " " + e.title + "\n";
  }
  return out;
}

}  // namespace qelchrono::tool
