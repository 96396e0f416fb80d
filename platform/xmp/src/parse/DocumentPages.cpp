#include "parse/DocumentPages.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "core/LargePages.h"

namespace xmptk {
namespace {

// malloc's alignment, which pugixml's pages assume.
constexpr size_t kAlignment = 16;

thread_local DocumentPages* t_current = nullptr;

size_t RoundUp(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

DocumentPages::DocumentPages(size_t firstBlock)
    : m_nextBlock(RoundUp(firstBlock < kLargePage ? kLargePage : firstBlock, kLargePage)), m_outer(t_current) {
  t_current = this;
}

DocumentPages::~DocumentPages() {
  t_current = m_outer;
  for (const Block& block : m_blocks) FreeLargeBlock(block.start, block.size);
}

void DocumentPages::ReleaseRest() {
  if (m_next < m_end) ReleasePages(m_next, static_cast<size_t>(m_end - m_next));
}

void DocumentPages::Rewind() {
  if (m_blocks.empty()) return;
  for (size_t i = 0; i + 1 < m_blocks.size(); ++i) FreeLargeBlock(m_blocks[i].start, m_blocks[i].size);
  m_blocks.erase(m_blocks.begin(), m_blocks.end() - 1);
  m_next = m_blocks.back().start;
  m_end = m_next + m_blocks.back().size;
}

void DocumentPages::Install() { pugi::set_memory_management_functions(Allocate, Deallocate); }

void* DocumentPages::Allocate(size_t bytes) {
  if (t_current != nullptr) return t_current->Carve(bytes);
  return std::malloc(bytes);
}

void DocumentPages::Deallocate(void* pointer) {
  // Carved memory goes back with its block. A document made on this thread
  // outside every DocumentPages came from the heap.
  for (DocumentPages* pages = t_current; pages != nullptr; pages = pages->m_outer) {
    if (pages->Owns(pointer)) return;
  }
  std::free(pointer);
}

void* DocumentPages::Carve(size_t bytes) {
  const size_t size = RoundUp(bytes == 0 ? 1 : bytes, kAlignment);
  if (size > static_cast<size_t>(m_end - m_next)) {
    // The rest of the current block is left unused: untouched, it costs
    // no memory.
    const size_t blockSize = size > m_nextBlock ? RoundUp(size, kLargePage) : m_nextBlock;
    char* start = nullptr;
    try {
      m_blocks.reserve(m_blocks.size() + 1);
      start = static_cast<char*>(AllocateLargeBlock(blockSize));
    } catch (const std::bad_alloc&) {
      return nullptr;  // pugixml reports it as out of memory
    }
    m_blocks.push_back(Block{start, blockSize});
    m_next = start;
    m_end = start + blockSize;
    m_nextBlock = blockSize * 2;
  }
  void* carved = m_next;
  m_next += size;
  return carved;
}

bool DocumentPages::Owns(const void* pointer) const {
  const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
  for (const Block& block : m_blocks) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(block.start);
    if (p >= start && p < start + block.size) return true;
  }
  return false;
}

}  // namespace xmptk
