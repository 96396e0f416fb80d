/*
 * Builds an output file as an ordered list of pieces, each a range of the source or a string of
 * new bytes. Callers add pieces in output order; a piece's place in the output is the sum of the
 * lengths before it, which the fit test and the in-place write both recompute. The result can then
 * be patched into the original, streamed to a descriptor or returned as one string.
 */
#include "OutputPlan.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "qelmedia/AtomicFile.h"

namespace qelmedia::detail {
namespace {

constexpr std::uint64_t kCopyChunk = std::uint64_t{1} << 20;

}  // namespace

void OutputPlan::Copy(std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return;
  // A range that continues the previous copy extends it: Copy(0, 100) then Copy(100, 50) leaves
  // one piece of 150 bytes.
  if (!m_pieces.empty() && m_pieces.back().copied && m_pieces.back().offset + m_pieces.back().length == offset) {
    m_pieces.back().length += length;
    return;
  }
  Piece piece;
  piece.copied = true;
  piece.offset = offset;
  piece.length = length;
  m_pieces.push_back(std::move(piece));
}

void OutputPlan::Insert(std::string bytes) {
  if (bytes.empty()) return;
  Piece piece;
  // The length is taken before the move, which leaves the argument's contents unspecified.
  piece.length = bytes.size();
  piece.bytes = std::move(bytes);
  m_pieces.push_back(std::move(piece));
}

std::uint64_t OutputPlan::Size() const {
  std::uint64_t total = 0;
  for (const auto& piece : m_pieces) total += piece.length;
  return total;
}

bool OutputPlan::FitsInPlace(const ByteSource& source) const {
  std::uint64_t position = 0;
  for (const auto& piece : m_pieces) {
    if (piece.copied && piece.offset != position) return false;
    position += piece.length;
  }
  // WriteInPlace never truncates, so a shorter plan would leave old bytes at the end.
  return position == source.Size();
}

void OutputPlan::WriteInPlace(int fd, const std::string& name) const {
  std::uint64_t position = 0;
  for (const auto& piece : m_pieces) {
    if (!piece.copied) {
      std::string_view rest = piece.bytes;
      std::uint64_t at = position;
      while (!rest.empty()) {
        // pwrite may store only part of the data, so the loop goes on from the first unwritten
        // byte.
        ssize_t n = ::pwrite(fd, rest.data(), rest.size(), static_cast<off_t>(at));
        if (n < 0) {
          if (errno == EINTR) continue;
          throw MediaError("cannot write " + name + ": write: " + std::strerror(errno));
        }
        rest.remove_prefix(static_cast<std::size_t>(n));
        at += static_cast<std::uint64_t>(n);
      }
    }
    // Copied pieces advance the position too, though nothing is written for them.
    position += piece.length;
  }
}

void OutputPlan::WriteTo(int fd, const ByteSource& source, const std::string& name) const {
  for (const auto& piece : m_pieces) {
    if (!piece.copied) {
      WriteAllToDescriptor(fd, piece.bytes, name);
      continue;
    }
    for (std::uint64_t done = 0; done < piece.length;) {
      std::uint64_t chunk = piece.length - done < kCopyChunk ? piece.length - done : kCopyChunk;
      WriteAllToDescriptor(fd, source.Read(piece.offset + done, chunk, "media data"), name);
      done += chunk;
    }
  }
}

std::string OutputPlan::Build(const ByteSource& source) const {
  std::string out;
  for (const auto& piece : m_pieces)
    out += piece.copied ? source.Read(piece.offset, piece.length, "media data") : piece.bytes;
  return out;
}

}  // namespace qelmedia::detail
