// Large blocks on Linux: anonymous mappings in whole large pages, advised as large-page memory.
#include <sys/mman.h>

#include <cstdint>

#include "platform/large_blocks.h"
#include "platform/syscalls.h"

namespace plat {
namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t mappedBytes(std::size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

}  // namespace

void* AllocateLargeBlock(std::size_t bytes) {
  const std::size_t size = mappedBytes(bytes);
  // One large page more than asked, so that an aligned start lies inside; the ends are given back.
  const std::size_t span = size + kLargePage;
  void* mapped = sys().mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
  if (aligned > start) sys().munmap(mapped, aligned - start);
  const std::uintptr_t end = start + span;
  if (end > aligned + size) sys().munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  // Without large pages (or the advice) the block is ordinary memory.
  ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, std::size_t bytes) {
  if (block != nullptr) sys().munmap(block, mappedBytes(bytes));
}

}  // namespace plat
