/*
 * Rewrites an IFF-style form around a new last chunk, planning copies of the kept ranges instead
 * of loading them.
 */
#include "IffChunks.h"

namespace qelmedia::detail {

std::string MakeIffChunk(std::string_view id, std::string_view data, ByteOrder order) {
  const auto size = static_cast<std::uint32_t>(data.size());
  std::string chunk = std::string(id) + (order == ByteOrder::kBig ? PutBe32(size) : PutLe32(size)) + std::string(data);
  // The size field leaves the pad out: 5 data bytes give size 5 but 14 stored bytes.
  if (data.size() & 1) chunk += '\0';
  return chunk;
}

IffRemoval RemovalOf(const std::vector<IffChunk>& removed, std::uint64_t formEnd) {
  IffRemoval removal;
  for (const IffChunk& chunk : removed) removal.bytes += chunk.stored;
  // A removed last chunk needs no pad, and the one before it already has its own.
  const bool lastRemoved = !removed.empty() && removed.back().offset + removed.back().stored == formEnd;
  // An unpadded chunk at 20 with 5 data bytes ends the form at 33, so a chunk appended there would
  // start on an odd offset.
  removal.padLast = (formEnd & 1) != 0 && !lastRemoved;
  return removal;
}

void CopyFormWithNewLastChunk(OutputPlan& plan, const ByteSource& source, std::uint64_t from, std::uint64_t formEnd,
                              const std::vector<IffChunk>& removed, bool padLast, const std::string& chunk) {
  std::uint64_t pos = from;
  for (const IffChunk& old : removed) {
    // Needs `removed` in file order and not before `from`, since this unsigned difference would
    // wrap.
    plan.Copy(pos, old.offset - pos);
    pos = old.offset + old.stored;
  }
  plan.Copy(pos, formEnd - pos);
  if (padLast) plan.Insert(std::string(1, '\0'));
  plan.Insert(chunk);
  plan.Copy(formEnd, source.Size() - formEnd);
}

}  // namespace qelmedia::detail
