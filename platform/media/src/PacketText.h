#ifndef QELMEDIA_SRC_PACKETTEXT_H
#define QELMEDIA_SRC_PACKETTEXT_H

// The packet's text as a container stores it: an xpacket-wrapped packet
// followed by white-space padding inside the wrapper, so that a later edit
// can grow into the padding and be written in place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qelmedia::detail {

// The packet wrapped (when it is not) and padded to exactly `size` bytes;
// nullopt when it is longer than that even without padding.
std::optional<std::string> PacketOfSize(std::string_view packet, std::uint64_t size);

// The padding a packet written anew gets: `requested` (0 stays 0), but at
// least room for as many saves as its xmpMM:History already records plus
// 16 (each save adds an entry of about 240 bytes; 256 are counted), so that
// the room grows with the history and a file keeps being edited in place.
// At most 1 MiB.
std::uint64_t PaddingFor(std::string_view packet, std::uint32_t requested);

// The packet wrapped, with PaddingFor(packet, padding) bytes of white space
// before its end.
std::string PacketWithPadding(std::string_view packet, std::uint32_t padding);

// The packet's length without padding (wrapper included).
std::uint64_t MinimalPacketSize(std::string_view packet);

}  // namespace qelmedia::detail

#endif
