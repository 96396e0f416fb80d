#include "PacketText.h"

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
  std::size_t end = packet.rfind("<?xpacket end=");
  std::string_view content = packet;
  if (end != std::string_view::npos) {
    std::size_t close = packet.find("?>", end);
    parts.trailer = close == std::string_view::npos ? std::string(kEndPi) : std::string(packet.substr(end, close + 2 - end));
    content = packet.substr(0, end);
  } else {
    parts.trailer = kEndPi;
  }
  while (!content.empty() && IsSpace(content.back())) content.remove_suffix(1);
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
  for (std::size_t at = 99; at < pad.size(); at += 100) pad[at] = '\n';
  return pad;
}

}  // namespace

std::optional<std::string> PacketOfSize(std::string_view packet, std::uint64_t size) {
  PacketParts parts = Split(packet);
  std::uint64_t minimal = parts.body.size() + parts.trailer.size();
  if (minimal > size) return std::nullopt;
  return parts.body + Padding(size - minimal) + parts.trailer;
}

std::string PacketWithPadding(std::string_view packet, std::uint32_t padding) {
  PacketParts parts = Split(packet);
  return parts.body + Padding(padding) + parts.trailer;
}

std::uint64_t MinimalPacketSize(std::string_view packet) {
  PacketParts parts = Split(packet);
  return parts.body.size() + parts.trailer.size();
}

}  // namespace qelmedia::detail
