#ifndef XMPTOOLKIT_PARSE_DOCUMENTPAGES_H
#define XMPTOOLKIT_PARSE_DOCUMENTPAGES_H

// The memory of the pugixml document a large packet is read into. The
// document's nodes take about twice the packet's size, in pages that live
// only while the packet is read: taken from the heap they cost a fault per
// 4 KiB page on every read of a large packet (the heap gives that much
// back to the system once it is freed). Here they are carved one after
// another from a few large blocks (huge pages where the system has them)
// and released together when the read ends.
//
// The toolkit links its own copy of pugixml, which nothing else in the
// process sees, so routing its allocations here touches no other user of
// pugixml. While no DocumentPages is current on a thread, the thread's
// pugixml allocations go to the heap as usual.

#include <cstddef>
#include <vector>

namespace xmptk {

class DocumentPages {
 public:
  // Current on this thread from here until destroyed; the first block
  // holds about firstBlock bytes.
  explicit DocumentPages(size_t firstBlock);
  DocumentPages(const DocumentPages&) = delete;
  DocumentPages& operator=(const DocumentPages&) = delete;
  ~DocumentPages();

  // The document is complete: the rest of the current block, of which the
  // huge page last carved from holds up to 2 MiB, goes back to the system
  // (should anything be carved after all, it reads as zeros).
  void ReleaseRest();
  // The document carved from here is gone: the next one is carved from the
  // start of the largest block again (the others go back to the system), so
  // that documents read one after another reuse pages already faulted.
  void Rewind();

  // Routes pugixml's allocations to the current DocumentPages of the
  // allocating thread; called once before the first document is made.
  static void Install();

 private:
  struct Block {
    char* start;
    size_t size;
  };
  static void* Allocate(size_t bytes);
  static void Deallocate(void* pointer);
  void* Carve(size_t bytes);
  bool Owns(const void* pointer) const;

  std::vector<Block> m_blocks;
  char* m_next = nullptr;
  char* m_end = nullptr;
  size_t m_nextBlock;
  DocumentPages* m_outer;
};

}  // namespace xmptk

#endif
