#ifndef QELMEDIA_SRC_BYTESOURCE_H
#define QELMEDIA_SRC_BYTESOURCE_H

// Random access to the bytes of a media file, one bounded read at a time, so
// that walking a container costs reads of its headers only. Every read is
// checked against the file's size: a header that points past the end is an
// error here, never a read out of bounds.

#include <cstdint>
#include <string>
#include <string_view>

#include "qelmedia/InputFile.h"
#include "qelmedia/MediaFile.h"

namespace qelmedia::detail {

// The largest XMP packet the toolkit parses (1 GiB): a read, a packet or a
// text that would hold one is refused above it before memory is taken.
constexpr std::uint64_t kMaxPacketBytes = std::uint64_t{1} << 30;

class ByteSource {
 public:
  explicit ByteSource(std::string name) : m_name(std::move(name)) {}
  virtual ~ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  virtual std::uint64_t Size() const = 0;
  const std::string& Name() const { return m_name; }

  // Exactly `length` bytes at `offset`; MediaError "NAME: truncated ..." when
  // they lie past the end.
  std::string Read(std::uint64_t offset, std::uint64_t length, const char* what) const;
  // As Read, into out[0, length) (no allocation).
  void ReadInto(std::uint64_t offset, char* out, std::size_t length, const char* what) const;
  // As Read, at most the bytes that exist.
  std::string ReadUpTo(std::uint64_t offset, std::uint64_t length) const;

  // Whether [offset, offset + length) lies inside the file (no overflow).
  bool Contains(std::uint64_t offset, std::uint64_t length) const {
    return offset <= Size() && length <= Size() - offset;
  }

  [[noreturn]] void Fail(const std::string& reason) const;

 protected:
  virtual void ReadRaw(std::uint64_t offset, char* out, std::size_t length) const = 0;

 private:
  std::string m_name;
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(std::string_view bytes, std::string name) : ByteSource(std::move(name)), m_bytes(bytes) {}
  std::uint64_t Size() const override { return m_bytes.size(); }

 protected:
  void ReadRaw(std::uint64_t offset, char* out, std::size_t length) const override;

 private:
  std::string_view m_bytes;
};

// A regular file opened read-only (InputFile: FIFOs and devices refused
// without blocking), read by pread, never mapped: a file another process
// cuts short while it is read gives "the file shrank while it was read".
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path) : ByteSource(path), m_file(path) {}
  std::uint64_t Size() const override { return m_file.Size(); }
  int Descriptor() const { return m_file.Descriptor(); }

 protected:
  void ReadRaw(std::uint64_t offset, char* out, std::size_t length) const override;

 private:
  InputFile m_file;
};

// Big- and little-endian integers from the front of a byte string.
inline std::uint32_t Be32(std::string_view b, std::size_t at = 0) {
  return (std::uint32_t(std::uint8_t(b[at])) << 24) | (std::uint32_t(std::uint8_t(b[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 8) | std::uint32_t(std::uint8_t(b[at + 3]));
}
inline std::uint64_t Be64(std::string_view b, std::size_t at = 0) {
  return (std::uint64_t(Be32(b, at)) << 32) | Be32(b, at + 4);
}
inline std::uint16_t Be16(std::string_view b, std::size_t at = 0) {
  return std::uint16_t((std::uint8_t(b[at]) << 8) | std::uint8_t(b[at + 1]));
}
inline std::uint32_t Le32(std::string_view b, std::size_t at = 0) {
  return std::uint32_t(std::uint8_t(b[at])) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8) |
         (std::uint32_t(std::uint8_t(b[at + 2])) << 16) | (std::uint32_t(std::uint8_t(b[at + 3])) << 24);
}
inline std::uint64_t Le64(std::string_view b, std::size_t at = 0) {
  return std::uint64_t(Le32(b, at)) | (std::uint64_t(Le32(b, at + 4)) << 32);
}
inline std::string PutBe32(std::uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string PutBe64(std::uint64_t v) { return PutBe32(std::uint32_t(v >> 32)) + PutBe32(std::uint32_t(v)); }
inline std::string PutBe16(std::uint16_t v) { return {char(v >> 8), char(v)}; }
inline std::string PutLe32(std::uint32_t v) {
  return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

}  // namespace qelmedia::detail

#endif
