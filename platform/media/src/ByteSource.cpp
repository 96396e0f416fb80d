/*
 * Turns a byte range into data, after checking it against the source's size. Read and ReadInto
 * test the range with Contains and then call the virtual ReadRaw, which copies from memory or
 * loops over pread, so ReadRaw itself relies on a range already checked. Failures are thrown as
 * MediaError through Fail.
 */
#include "ByteSource.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qelmedia::detail {

void ByteSource::Fail(const std::string& reason) const { throw MediaError(m_name + ": " + reason); }

std::string ByteSource::Read(std::uint64_t offset, std::uint64_t length, const char* what) const {
  if (!Contains(offset, length))
    Fail(std::string("truncated: ") + what + " at byte " + std::to_string(offset) + " runs past the end of the file");
  // One read never asks for more than a packet the toolkit accepts.
  if (length > kMaxPacketBytes) Fail(std::string(what) + " is larger than 1 GiB");
  std::string out(static_cast<std::size_t>(length), '\0');
  if (length) ReadRaw(offset, out.data(), out.size());
  return out;
}

void ByteSource::ReadInto(std::uint64_t offset, char* out, std::size_t length, const char* what) const {
  if (!Contains(offset, length))
    Fail(std::string("truncated: ") + what + " at byte " + std::to_string(offset) + " runs past the end of the file");
  if (length) ReadRaw(offset, out, length);
}

std::string ByteSource::ReadUpTo(std::uint64_t offset, std::uint64_t length) const {
  if (offset >= Size()) return {};
  std::uint64_t available = Size() - offset;
  // With 100 bytes in the source, offset 90 and length 512 read 10 bytes. The 1 GiB limit in Read
  // still applies.
  return Read(offset, length < available ? length : available, "data");
}

void MemorySource::ReadRaw(std::uint64_t offset, char* out, std::size_t length) const {
  std::memcpy(out, m_bytes.data() + offset, length);
}

void FileSource::ReadRaw(std::uint64_t offset, char* out, std::size_t length) const {
  while (length > 0) {
    ssize_t n = ::pread(Descriptor(), out, length, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(std::string("cannot read: ") + std::strerror(errno));
    }
    // Zero means end of file inside a range that was checked earlier; without this the loop would
    // never finish.
    if (n == 0) Fail("the file shrank while it was read");
    out += n;
    length -= static_cast<std::size_t>(n);
    offset += static_cast<std::uint64_t>(n);
  }
}

}  // namespace qelmedia::detail
