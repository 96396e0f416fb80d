#ifndef QELMEDIA_SRC_OUTPUTPLAN_H
#define QELMEDIA_SRC_OUTPUTPLAN_H

// A new media file described as pieces: ranges copied unchanged from the
// original and new bytes (headers, the packet). Media data is only ever
// copied, so no media byte can change; the pieces are streamed, so a large
// file is never held in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteSource.h"

namespace qelmedia::detail {

class OutputPlan {
 public:
  void Copy(std::uint64_t offset, std::uint64_t length);
  void Insert(std::string bytes);

  std::uint64_t Size() const;

  // True when the new file has the original's length and every copied range
  // stays where it was: then writing only the new bytes at their offsets
  // updates the original in place.
  bool FitsInPlace(const ByteSource& source) const;

  // Writes the new bytes over the original (FitsInPlace must hold).
  void WriteInPlace(int fd, const std::string& name) const;
  // Writes the whole new file to fd.
  void WriteTo(int fd, const ByteSource& source, const std::string& name) const;
  std::string Build(const ByteSource& source) const;

  struct Piece {
    bool copied = false;
    std::uint64_t offset = 0;  // in the original (copied pieces)
    std::uint64_t length = 0;
    std::string bytes;         // new bytes
  };
  // In output order (a plan over the output of another plan reads them).
  const std::vector<Piece>& Pieces() const { return m_pieces; }

 private:
  std::vector<Piece> m_pieces;
};

}  // namespace qelmedia::detail

#endif
