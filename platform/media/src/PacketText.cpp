/*
 * Splits a packet into a body and an end instruction, then joins them again with a chosen amount
 * of white space between. The size query and both builders share that split, so PacketOfSize
 * succeeds for any size of at least MinimalPacketSize; WriteMp3 dereferences its result on that
 * ground.
 */
#include "PacketText.h"

#include <algorithm>

namespace qelmedia::detail {
namespace {

constexpr std::string_view kBeginPi = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
constexpr std::string_view kEndPi = "<?xpacket end=\"w\"?>";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct PacketParts {
  std::string body;     // begin PI and content, ending in one newline
  std::string trailer;  // the end PI
};

PacketParts Split(std::string_view packet) {
  PacketParts parts;
  // The last end instruction counts, and whatever follows its closing "?>" is dropped.
  std::size_t end = packet.rfind("<?xpacket end=");
  std::string_view content = packet;
  if (end != std::string_view::npos) {
    std::size_t close = packet.find("?>", end);
    // An end instruction that is present and closed is kept as written; an unclosed one is
    // replaced by kEndPi.
    parts.trailer = close == std::string_view::npos ? std::string(kEndPi) : std::string(packet.substr(end, close + 2 - end));
    content = packet.substr(0, end);
  } else {
    parts.trailer = kEndPi;
  }
  while (!content.empty() && IsSpace(content.back())) content.remove_suffix(1);
  // Old padding was trimmed above, so it doesn't pile up over repeated writes. This second view
  // only serves the test below: leading white space stays in the body.
  std::string_view lead = content;
  while (!lead.empty() && IsSpace(lead.front())) lead.remove_prefix(1);
  if (lead.substr(0, 16) != "<?xpacket begin=") parts.body = kBeginPi;
  parts.body.append(content.data(), content.size());
  parts.body += '\n';
  return parts;
}

// White space in lines of 100, as packets are usually padded.
std::string Padding(std::uint64_t length) {
  std::string pad(static_cast<std::size_t>(length), ' ');
  // 250 bytes get newlines at 99 and 199; fewer than 100 get none.
  for (std::size_t at = 99; at < pad.size(); at += 100) pad[at] = '\n';
  return pad;
}

constexpr std::uint64_t kBytesPerSave = 256;
constexpr std::uint64_t kSavesAhead = 16;
constexpr std::uint64_t kMaxPadding = std::uint64_t{1} << 20;

std::uint64_t CountOf(std::string_view text, std::string_view word) {
  std::uint64_t count = 0;
  // The search resumes after each match, so an empty word would never end.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++count;
  return count;
}

}  // namespace

std::uint64_t PaddingFor(std::string_view packet, std::uint32_t requested) {
  if (requested == 0) return 0;
  const std::uint64_t saves = CountOf(packet, "stEvt:action");
  // The test before the multiplication keeps it from overflowing. Ten matches give (10 + 16) * 256
  // = 6656 bytes, which a request for 2000 is raised to.
  const std::uint64_t grown = saves > kMaxPadding / kBytesPerSave ? kMaxPadding : (saves + kSavesAhead) * kBytesPerSave;
  return std::min(kMaxPadding, std::max<std::uint64_t>(requested, grown));
}

std::optional<std::string> PacketOfSize(std::string_view packet, std::uint64_t size) {
  PacketParts parts = Split(packet);
  std::uint64_t minimal = parts.body.size() + parts.trailer.size();
  if (minimal > size) return std::nullopt;
  return parts.body + Padding(size - minimal) + parts.trailer;
}

std::string PacketWithPadding(std::string_view packet, std::uint32_t padding) {
  PacketParts parts = Split(packet);
  return parts.body + Padding(PaddingFor(packet, padding)) + parts.trailer;
}

std::uint64_t MinimalPacketSize(std::string_view packet) {
  PacketParts parts = Split(packet);
  return parts.body.size() + parts.trailer.size();
}

}  // namespace qelmedia::detail
