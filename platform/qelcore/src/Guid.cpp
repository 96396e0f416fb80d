#include "qelcore/Guid.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace qelcore {
namespace utility {

namespace {

// Random bytes come from the operating system in blocks of 4 KiB per thread,
// so a GUID costs a copy rather than a system call. A fork copies the blocks
// into the child; the child must not hand out the parent's bytes again, so
// every fork bumps an epoch that makes each thread refill before its next GUID.
std::atomic<unsigned> g_forkEpoch{0};

void NoteFork() { g_forkEpoch.fetch_add(1, std::memory_order_relaxed); }

struct RandomBlock {
  std::array<std::uint8_t, 4096> bytes;
  std::size_t used = sizeof(bytes);
  unsigned epoch = 0;

  void Refill() {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
      const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
      if (got > 0) {
        filled += static_cast<std::size_t>(got);
      } else if (got < 0 && errno != EINTR) {
        // No getrandom: fall back to Boost's provider for the rest.
        boost::uuids::random_generator fallback;
        while (filled < bytes.size()) {
          const boost::uuids::uuid id = fallback();
          const std::size_t n = std::min<std::size_t>(16, bytes.size() - filled);
          std::copy(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(n), bytes.begin() + static_cast<std::ptrdiff_t>(filled));
          filled += n;
        }
      }
    }
    used = 0;
  }
};

boost::uuids::uuid NextRandomUuid() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, &NoteFork);
  (void)registered;
  thread_local RandomBlock block;
  const unsigned epoch = g_forkEpoch.load(std::memory_order_relaxed);
  if (block.used + 16 > block.bytes.size() || block.epoch != epoch) {
    block.Refill();
    block.epoch = epoch;
  }
  boost::uuids::uuid id;
  std::copy(block.bytes.begin() + static_cast<std::ptrdiff_t>(block.used),
            block.bytes.begin() + static_cast<std::ptrdiff_t>(block.used + 16), id.begin());
  block.used += 16;
  // Version 4 (random) and the RFC 4122 variant.
  id.data[6] = static_cast<std::uint8_t>((id.data[6] & 0x0F) | 0x40);
  id.data[8] = static_cast<std::uint8_t>((id.data[8] & 0x3F) | 0x80);
  return id;
}

// The value of each hexadecimal digit, -1 for every other byte.
constexpr std::array<std::int8_t, 256> MakeHexTable() {
  std::array<std::int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(
        c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
  }
  return table;
}
constexpr std::array<std::int8_t, 256> kHexValue = MakeHexTable();

int HexValue(char c) { return kHexValue[static_cast<unsigned char>(c)]; }

// Where the two digits of each byte start in the 36-character 8-4-4-4-12 form.
constexpr std::array<std::uint8_t, 16> kByteOffsets = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};

}  // namespace

Guid::Guid() noexcept : m_bytes() {}

Guid::Guid(std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
           const std::uint8_t data4[8]) noexcept
    : m_bytes() {
  // The text form prints the fields most significant byte first.
  m_bytes[0] = static_cast<std::uint8_t>(data1 >> 24);
  m_bytes[1] = static_cast<std::uint8_t>(data1 >> 16);
  m_bytes[2] = static_cast<std::uint8_t>(data1 >> 8);
  m_bytes[3] = static_cast<std::uint8_t>(data1);
  m_bytes[4] = static_cast<std::uint8_t>(data2 >> 8);
  m_bytes[5] = static_cast<std::uint8_t>(data2);
  m_bytes[6] = static_cast<std::uint8_t>(data3 >> 8);
  m_bytes[7] = static_cast<std::uint8_t>(data3);
  if (data4 != nullptr) std::copy(data4, data4 + 8, m_bytes.begin() + 8);
}

Guid::Guid(const std::array<std::uint8_t, 16>& bytes) noexcept : m_bytes(bytes) {}

Guid Guid::CreateUnique() {
  const boost::uuids::uuid id = NextRandomUuid();
  std::array<std::uint8_t, 16> bytes;
  std::copy(id.begin(), id.end(), bytes.begin());
  return Guid(bytes);
}

bool Guid::FromUTF8String(const std::string& text, Guid* out) {
  std::size_t first = 0;
  std::size_t length = text.size();
  if (length == 38 && text.front() == '{' && text.back() == '}') {
    first = 1;
    length = 36;
  }
  if (length != 36) return false;

  const char* const digits = text.data() + first;
  if (digits[8] != '-' || digits[13] != '-' || digits[18] != '-' || digits[23] != '-') return false;
  std::array<std::uint8_t, 16> bytes;
  // Any byte that is no digit makes the OR negative.
  int bad = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const int high = HexValue(digits[kByteOffsets[i]]);
    const int low = HexValue(digits[kByteOffsets[i] + 1]);
    bad |= high | low;
    bytes[i] = static_cast<std::uint8_t>((static_cast<unsigned>(high) << 4) | static_cast<unsigned>(low));
  }
  if (bad < 0) return false;
  if (out != nullptr) *out = Guid(bytes);
  return true;
}

std::string Guid::AsUTF8String() const {
  boost::uuids::uuid id;
  std::copy(m_bytes.begin(), m_bytes.end(), id.begin());
  return boost::uuids::to_string(id);  // lower-case 8-4-4-4-12
}

bool Guid::IsNil() const noexcept {
  return std::all_of(m_bytes.begin(), m_bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace utility
}  // namespace qelcore
