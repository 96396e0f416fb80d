// chapters: the plain chapter list video sites read from a description,
// "MM:SS Title" a line ("H:MM:SS Title" once the list passes an hour),
// seconds rounded down. Sites expect the first chapter at 00:00; the list
// holds the markers as they are and adds none.

#include <cinttypes>
#include <cstdio>

#include "format/Formats.h"

namespace qelchrono::tool {

std::string FormatChapterList(const Collection& records, const CollectContext& context) {
  std::vector<Chapter> chapters = BuildChapters(records, context);
  const std::int64_t tps = XMPDocOpsTemporal::kTicksPerSecond;
  bool hours = false;
  for (const Chapter& c : chapters)
    if (c.start >= 3600 * tps) hours = true;
  std::string out;
  for (const Chapter& c : chapters) {
    if (c.start < 0) continue;
    std::int64_t s = c.start / tps;
    char buf[48];
    if (hours)
      std::snprintf(buf, sizeof buf, "%" PRId64 ":%02d:%02d", s / 3600, static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    else
      std::snprintf(buf, sizeof buf, "%02" PRId64 ":%02d", s / 60, static_cast<int>(s % 60));
    std::string title = c.title;
    for (char& ch : title)
      if (ch == '\n' || ch == '\r') ch = ' ';
    out += std::string(buf) + " " + title + "\n";
  }
  return out;
}

}  // namespace qelchrono::tool
