// A producer process fills the disk buffer's ring over many wraps, as the acquisition server
// does; a reader in another process follows it with kx_status_read / kx_status_reset, receives
// every sample exactly once, is told when it was lapped and resumes after a reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <sstream>

#include "common/control_block.h"
#include "driver/tests/support/driver_test_support.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"

namespace kx::drv::test {
namespace {

constexpr uint32_t kRing = 997;   // samples of the ring in use: small, so the test wraps often

// The producer side of the disk buffer: writes sample k = k & 0x7FFF, advancing writeIndex and
// wrapCount under the ring mutex.
class Producer {
 public:
  Producer(const char* bufferName, const char* mutexName)
      : buffer_(plat::SharedMapping::create(bufferName, DISK_BUFFER_BYTES)),
        mutex_(plat::CreateMutex(mutexName, false)) {
    base_ = static_cast<uint8_t*>(buffer_.data());
    uint16_t ring = kRing;
    std::memcpy(base_ + offsetof(AcquisitionControlBlock, ringSamples), &ring, 2);
  }
  explicit operator bool() const { return base_ && mutex_; }
  uint32_t produced() const { return produced_; }

  void write(uint32_t count) {
    auto* ring = reinterpret_cast<int16_t*>(base_ + DISK_HEADER_BYTES);
    plat::WaitForSingleObject(mutex_, plat::INFINITE);
    for (uint32_t i = 0; i < count; ++i) {
      ring[index_] = static_cast<int16_t>((produced_ + i) & 0x7FFF);
      if (++index_ == kRing) {
        index_ = 0;
        ++wrap_;
      }
    }
    produced_ += count;
    std::atomic_ref<uint16_t>(*reinterpret_cast<uint16_t*>(base_ + offsetof(AcquisitionControlBlock, writeIndex)))
        .store(static_cast<uint16_t>(index_));
    std::atomic_ref<uint32_t>(*reinterpret_cast<uint32_t*>(base_ + offsetof(AcquisitionControlBlock, wrapCount)))
        .store(wrap_);
    plat::ReleaseMutex(mutex_);
  }

 private:
  plat::SharedMapping buffer_;
  plat::HANDLE32 mutex_;
  uint8_t* base_ = nullptr;
  uint32_t index_ = 0;
  uint32_t wrap_ = 0;
  uint32_t produced_ = 0;
};

std::vector<int> Numbers(const std::string& line) {
  std::stringstream words(line.substr(line.find(' ') + 1));
  std::vector<int> numbers;
  for (int value; words >> value;) numbers.push_back(value);
  return numbers;
}

TEST(RingProcesses, ReaderGetsEverySampleOnceAndNoticesBeingLapped) {
  ScratchDir dir;
  std::string lib = CopyBuilt("KX100NT.so", dir.path(), "KX113NT.so");
  Producer producer("kxDskBuf113", "CirchdMutex113");
  ASSERT_TRUE(producer);
  auto progress = plat::SharedMapping::create("kxRingTestProgress", 4096);
  auto* consumed = static_cast<uint32_t*>(progress.data());

  const uint32_t total = 40 * kRing + 123;
  ProbeProcess reader(dir.file("reader.out"),
                      {"load:" + lib, "waitfile:" + dir.file("ready"), "reset",
                       "readseq:" + std::to_string(total) + ":kxRingTestProgress",
                       "waitfile:" + dir.file("lapped"), "read:10", "reset", "say:reset again",
                       "waitfile:" + dir.file("more"), "read:10"});
  ASSERT_FALSE(reader.waitLine("loaded 1").empty());
  {
    BlockView block(lib);   // what a passive open of the instance leaves in the block
    ASSERT_TRUE(block);
    block->portNumber = -1;
    block->appScanActive = 1;
    std::strcpy(block->circularMutexName, "CirchdMutex113");
  }
  WriteFile(dir.file("ready"), "");
  ASSERT_FALSE(reader.waitLine("reset").empty());

  // Stay less than one ring ahead of the reader, in chunks of changing size.
  for (uint32_t chunk = 1; producer.produced() < total; chunk = chunk % 293 + 11) {
    uint32_t count = std::min(chunk, total - producer.produced());
    ASSERT_TRUE(WaitUntil([&] {
      return producer.produced() + count - std::atomic_ref<uint32_t>(*consumed).load() < kRing;
    }, std::chrono::seconds(60)));
    producer.write(count);
  }
  EXPECT_EQ(reader.waitLine("readseq"), "readseq ok 0");

  producer.write(kRing + 50);   // the reader falls more than a ring behind
  WriteFile(dir.file("lapped"), "");
  EXPECT_EQ(reader.waitLine("read "), "read 65535");

  ASSERT_FALSE(reader.waitLine("reset again").empty());
  uint32_t resetAt = producer.produced();
  producer.write(100);
  WriteFile(dir.file("more"), "");
  ASSERT_TRUE(reader.waitExit());
  auto lines = reader.lines();
  auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("read ", 0) == 0; });
  ASSERT_NE(last, lines.rend());
  auto values = Numbers(*last);
  ASSERT_EQ(values.size(), 11u) << *last;
  EXPECT_EQ(values[0], 90);   // samples still available after the read
  for (int i = 0; i < 10; ++i) EXPECT_EQ(values[1 + i], static_cast<int>((resetAt + i) & 0x7FFF)) << i;
}

// A process that reads the input buffer of another (the creator, a driver-run scan's owner)
// keeps no view of it: the owner frees it and makes a new one while the reader still runs, and
// the reader then reads the new one.
TEST(RingProcesses, AReaderKeepsNoInputBufferItsOwnerFreed) {
  ScratchDir dir;
  std::string lib = CopyBuilt("KX100NT.so", dir.path(), "KX114NT.so");
  plat::Library owner = plat::Library::Load(lib);
  ASSERT_TRUE(owner);
  auto alloc = owner.proc<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc");
  auto release = owner.proc<int32_t (*)(uint32_t)>("kx_buffer_free");
  int16_t* first = alloc(0, 64);
  ASSERT_NE(first, nullptr);
  for (int i = 0; i < 64; ++i) first[i] = static_cast<int16_t>(100 + i);

  ProbeProcess reader(dir.file("reader.out"), {"load:" + lib, "copy:0:3", "say:read once",
                                               "waitfile:" + dir.file("again"), "copy:0:3"});
  EXPECT_EQ(reader.waitLine("copy"), "copy 0 100 101 102");
  ASSERT_FALSE(reader.waitLine("read once").empty());

  EXPECT_EQ(release(0), 0);
  int16_t* second = alloc(0, 32);
  ASSERT_NE(second, nullptr) << "the reader holds the freed buffer";
  for (int i = 0; i < 32; ++i) second[i] = static_cast<int16_t>(200 + i);
  WriteFile(dir.file("again"), "");
  ASSERT_TRUE(reader.waitExit());
  auto lines = reader.lines();
  ASSERT_GE(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("copy", 0) == 0; }), 2);
  auto last = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& l) { return l.rfind("copy", 0) == 0; });
  EXPECT_EQ(*last, "copy 0 200 201 202");
  release(0);
}

}  // namespace
}  // namespace kx::drv::test
