/*
 * Exercises reference counting and the small block allocator, on one thread and on several. Object
 * lifetime is observed through a counter outside the object, which stays readable after the object
 * is gone. The allocator tests go through standard containers first and then call Allocate and
 * Deallocate directly, handing back the size that was asked for each time. Memory is filled with
 * known bytes so that overlapping blocks would show up as wrong contents.
 */
#include <qelcore/MemoryTracker.h>
#include <qelcore/RefCounted.h>
#include <qelcore/SmallBlockAllocator.h>
#include <qelcore/UTF.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using qelcore::utility::RefCountedObject;
using qelcore::utility::SmallBlockAllocator;

namespace {

// Adds one to the caller's counter when destroyed. The counter is a plain int that the object does
// not own: it must outlive the object, and it needs no atomic because the destructor runs once, on
// the last Release.
class Counted : public RefCountedObject, public SmallBlockAllocator::Allocated<Counted> {
 public:
  explicit Counted(int* destroyed) : m_destroyed(destroyed) {}
  ~Counted() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

}  // namespace

TEST(RefCounted, ReleasesOnTheLastReference) {
  int destroyed = 0;
  Counted* object = new Counted(&destroyed);
  // A new object already counts one reference, its creator's, so two AddRef calls make 3 and it
  // takes three Release calls to destroy it.
  EXPECT_EQ(object->GetRefCount(), 1);
  object->AddRef();
  object->AddRef();
  EXPECT_EQ(object->GetRefCount(), 3);
  object->Release();
  object->Release();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(RefCounted, CountIsSharedSafelyBetweenThreads) {
  int destroyed = 0;
  Counted* object = new Counted(&destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Taken here on behalf of the new thread, which gives it back with its final Release. The
    // pairs inside the loop cancel out, so after the joins only the creator's reference is left.
    object->AddRef();
    threads.emplace_back([object] {
      for (int i = 0; i < 1000; ++i) {
        object->AddRef();
        object->Release();
      }
      object->Release();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->GetRefCount(), 1);
  object->Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(MemoryTracker, NoneIsInstalledByDefault) { EXPECT_EQ(qelcore::utility::MemoryTracker::Get(), nullptr); }

TEST(SmallBlockAllocator, ServesStringsSetsVectorsAndMaps) {
  typedef std::basic_string<char, std::char_traits<char>, SmallBlockAllocator::STLAllocator<char>> PooledString;
  // The containers rebind this allocator to their own node types, so it has to work for types
  // other than the one named here.
  std::set<PooledString, std::less<PooledString>, SmallBlockAllocator::STLAllocator<PooledString>> names;
  std::vector<std::int64_t, SmallBlockAllocator::STLAllocator<std::int64_t>> numbers;
  std::map<int, qelcore::utility::UTF16String, std::less<int>,
           SmallBlockAllocator::STLAllocator<std::pair<const int, qelcore::utility::UTF16String>>>
      texts;
  for (int i = 0; i < 5000; ++i) {
    names.insert(PooledString("name number ") + PooledString(std::to_string(i % 700).c_str()));
    numbers.push_back(i);  // grows through every size class and past the largest
    // Each key is assigned again every 300 rounds with a text of another length, so old buffers
    // are freed while new ones are requested. Key 299 is last written at i = 4799, which leaves
    // 4799 % 200 = 199 characters.
    texts[i % 300] = qelcore::utility::UTF8to16(std::string(static_cast<std::size_t>(i % 200), 'x'));
  }
  EXPECT_EQ(names.size(), 700u);
  EXPECT_EQ(numbers.size(), 5000u);
  EXPECT_EQ(numbers[4999], 4999);
  EXPECT_EQ(texts.size(), 300u);
  EXPECT_EQ(texts[299].size(), static_cast<std::size_t>(4799 % 200));
}

TEST(SmallBlockAllocator, BlocksAreAlignedAndUsableFromManyThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([t] {
      std::vector<std::pair<void*, std::size_t>> blocks;
      for (int i = 0; i < 2000; ++i) {
        // Sizes run from 0 to 299. Size 0 is requested as well, and then there is no last byte to
        // write.
        const std::size_t size = static_cast<std::size_t>((i * 7 + t) % 300);
        void* block = SmallBlockAllocator::Allocate(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        if (size > 0) static_cast<unsigned char*>(block)[size - 1] = 0xAB;
        blocks.emplace_back(block, size);
        // Every third round frees the oldest block, so frees mix with allocations of other sizes.
        // That is 667 of the 2000 blocks; the remaining 1333 are freed after the loop.
        if (i % 3 == 0) {
          SmallBlockAllocator::Deallocate(blocks.front().first, blocks.front().second);
          blocks.erase(blocks.begin());
        }
      }
      for (const auto& block : blocks) SmallBlockAllocator::Deallocate(block.first, block.second);
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// Each thread caches free blocks: blocks allocated on one thread and freed
// on another must go back to use safely, whichever thread ends first.
TEST(SmallBlockAllocator, BlocksFreedOnAnotherThreadAreReusedSafely) {
  constexpr int kBlocks = 5000;
  std::vector<void*> blocks(kBlocks);
  std::thread producer([&blocks] {
    for (int i = 0; i < kBlocks; ++i) {
      const std::size_t size = static_cast<std::size_t>(1 + i % 256);
      blocks[static_cast<std::size_t>(i)] = SmallBlockAllocator::Allocate(size);
      std::memset(blocks[static_cast<std::size_t>(i)], i & 0xFF, size);
    }
  });
  // The join also makes the producer's writes visible to the consumers, which read the blocks
  // without a lock.
  producer.join();  // its cache goes back to the pools as it ends
  std::vector<std::thread> consumers;
  for (int t = 0; t < 4; ++t) {
    consumers.emplace_back([&blocks, t] {
      std::vector<void*> own;
      // Steps of 4 from a different start give each consumer its own 1250 blocks, so no block is
      // freed twice.
      for (int i = t; i < kBlocks; i += 4) {
        const std::size_t size = static_cast<std::size_t>(1 + i % 256);
        unsigned char* block = static_cast<unsigned char*>(blocks[static_cast<std::size_t>(i)]);
        // The producer's byte must have survived the end of its thread and the memset calls of the
        // other consumers. For i = 300 the size is 45 and byte 44 must hold 300 & 0xFF = 44.
        EXPECT_EQ(block[size - 1], static_cast<unsigned char>(i & 0xFF));
        SmallBlockAllocator::Deallocate(block, size);
        own.push_back(SmallBlockAllocator::Allocate(size));  // served from what was just freed
        std::memset(own.back(), t, size);
      }
      for (std::size_t j = 0; j < own.size(); ++j) {
        // own[j] was allocated for i = t + 4 * j, so its size can be worked out again. With t = 3
        // and j = 100, i is 403 and the size is 1 + 147 = 148.
        SmallBlockAllocator::Deallocate(own[j], static_cast<std::size_t>(1 + (t + 4 * static_cast<int>(j)) % 256));
      }
    });
  }
  for (std::thread& consumer : consumers) consumer.join();
}
