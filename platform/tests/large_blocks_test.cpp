// Large blocks: large-page aligned, zero-filled, advised as large-page memory for the system, given
// back whole; a failed mapping is reported, and a container of them throws as for any allocator.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/large_blocks.h"
#include "platform/syscalls.h"

using namespace plat;

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The VmFlags of the mapping of this process that holds `address`; "none" when none holds it.
std::string MappingFlags(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-' && line.find(':') > line.find(' ')) {
      inside = at >= from && at < to;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return line.substr(8);
    }
  }
  return "none";
}

bool HasFlag(const std::string& flags, const std::string& flag) {
  std::istringstream words(flags);
  for (std::string word; words >> word;)
    if (word == flag) return true;
  return false;
}

// A kernel built without transparent large pages refuses the advice (the block is still
// usable): the advice is looked for only where the kernel offers them.
bool KernelOffersLargePages() {
  return std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
}

void* NoMapping(void*, size_t, int, int, int, int64_t) {
  errno = ENOMEM;
  return MAP_FAILED;
}

}  // namespace

TEST(LargeBlocks, AreAlignedZeroedAdvisedAsLargePagesAndGivenBackWhole) {
  for (const std::size_t bytes : {kLargeBlockBytes, kLargePage, kLargePage + 4, 5 * kLargePage / 2}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<std::uint8_t*>(AllocateLargeBlock(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargePage, 0u);
    bool zero = true;
    for (std::size_t i = 0; i < bytes; i += 4096) zero = zero && block[i] == 0;
    EXPECT_TRUE(zero && block[bytes - 1] == 0);
    block[0] = 1;
    block[bytes - 1] = 2;   // the whole size is there to write
    const std::string flags = MappingFlags(block + bytes - 1);
    if (KernelOffersLargePages()) {
      EXPECT_TRUE(HasFlag(flags, "hg")) << "flags: " << flags;
    }
    FreeLargeBlock(block, bytes);
    EXPECT_EQ(MappingFlags(block), "none");
    EXPECT_EQ(MappingFlags(block + bytes - 1), "none");
  }
}

TEST(LargeBlocks, PicturesOfAContainerLiveInThemAndAFailedMappingIsReported) {
  std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>> small(100, 7u), large(1600 * 600, 7u);
  if (KernelOffersLargePages()) {
    EXPECT_TRUE(HasFlag(MappingFlags(large.data()), "hg"));
  }
  EXPECT_EQ(large.back(), 7u);
  EXPECT_FALSE(HasFlag(MappingFlags(small.data()), "hg")) << "a small one comes from the heap";

  Syscalls table = realSyscalls();
  table.mmap = NoMapping;
  ScopedSyscalls failing(table);
  EXPECT_EQ(AllocateLargeBlock(kLargePage), nullptr);
  EXPECT_THROW((std::vector<std::uint32_t, LargeBlockAllocator<std::uint32_t>>(kLargePage)), std::bad_alloc);
}
