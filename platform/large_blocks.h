// Large blocks of memory that are walked a row at a time from rows far apart (the pixels of a
// picture wider than a page): held in large pages where the system gives them, so that a walk
// down a column of rows does not pay a page-table walk for every row. Smaller blocks come from
// the ordinary heap.
#pragma once

#include <cstddef>
#include <new>

namespace plat {

// Blocks from this size on are large blocks.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;

// A zero-filled block of at least `bytes` (at least kLargeBlockBytes), aligned to a large page;
// nullptr when the system has no memory for it. Given back with FreeLargeBlock and the same size.
void* AllocateLargeBlock(std::size_t bytes);
void FreeLargeBlock(void* block, std::size_t bytes);

// An allocator for containers of such memory (picture pixels): large requests are large blocks.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlockBytes) return static_cast<T*>(::operator new(bytes));
    void* block = AllocateLargeBlock(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kLargeBlockBytes) {
      ::operator delete(p);
    } else {
      FreeLargeBlock(p, bytes);
    }
  }
  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const { return true; }
};

}  // namespace plat
