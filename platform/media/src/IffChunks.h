#ifndef QELMEDIA_SRC_IFFCHUNKS_H
#define QELMEDIA_SRC_IFFCHUNKS_H

// The chunks of an IFF-style form: RIFF and WebP (little-endian sizes),
// AIFF/AIFC (big-endian). Each chunk is an 8-byte header (a four-character
// id and a 32-bit size of its data) followed by its data and, when the size
// is odd, a pad byte, except where the form ends without one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ByteSource.h"
#include "OutputPlan.h"

namespace qelmedia::detail {

enum class ByteOrder { kLittle, kBig };

struct IffChunk {
  std::uint64_t offset = 0;
  std::string id;
  std::uint64_t size = 0;    // of the data
  std::uint64_t stored = 0;  // header, data and pad byte as they lie in the file
  std::uint64_t DataOffset() const { return offset + 8; }
};

constexpr std::size_t kMaxIffChunks = 1'000'000;

// Calls visit(const IffChunk&) for each chunk from `start` to `formEnd`.
// Truncated headers, a chunk that runs past the form ("... runs past the end
// of the `formName`") and more than a million chunks fail through `source`.
template <class Visit>
void WalkIffChunks(const ByteSource& source, std::uint64_t start, std::uint64_t formEnd, ByteOrder order,
                   std::string_view formName, Visit&& visit) {
  std::uint64_t pos = start;
  std::size_t count = 0;
  while (pos < formEnd) {
    if (formEnd - pos < 8) source.Fail("truncated chunk header at byte " + std::to_string(pos));
    if (++count > kMaxIffChunks) source.Fail("more than a million chunks");
    const std::string header = source.Read(pos, 8, "chunk header");
    IffChunk chunk;
    chunk.offset = pos;
    chunk.id = header.substr(0, 4);
    chunk.size = order == ByteOrder::kBig ? Be32(header, 4) : Le32(header, 4);
    if (chunk.size > formEnd - pos - 8)
      source.Fail("chunk '" + chunk.id + "' at byte " + std::to_string(pos) + " runs past the end of the " +
                  std::string(formName));
    chunk.stored = 8 + chunk.size;
    if ((chunk.size & 1) && pos + chunk.stored < formEnd) ++chunk.stored;
    visit(chunk);
    pos += chunk.stored;
  }
}

// A chunk with its header and, for data of odd size, its pad byte.
std::string MakeIffChunk(std::string_view id, std::string_view data, ByteOrder order);

// What leaving out `removed` (chunks of the form, in file order) does to the
// form: the bytes it takes away, and whether the form's last chunk is then
// one of odd size without its pad byte, which gets it.
struct IffRemoval {
  std::uint64_t bytes = 0;
  bool padLast = false;
};
IffRemoval RemovalOf(const std::vector<IffChunk>& removed, std::uint64_t formEnd);

// The rest of a form rewritten with a new last chunk: copies [from,
// formEnd) but `removed`, the pad byte when `padLast`, appends `chunk`, then
// copies what follows the form.
void CopyFormWithNewLastChunk(OutputPlan& plan, const ByteSource& source, std::uint64_t from, std::uint64_t formEnd,
                              const std::vector<IffChunk>& removed, bool padLast, const std::string& chunk);

}  // namespace qelmedia::detail

#endif
