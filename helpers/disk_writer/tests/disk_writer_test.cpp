// The disk writer: its ring arithmetic on a table of positions, and its hand-shake and copy loop
// run on a thread against a disk buffer that the test fills as the server does: scans counting
// up over several ring wraps reach the file whole and in order, a stop leaves the writer idle
// with every stored scan written, a second segment continues from its own arm position, the
// file's capacity is kept exactly, a full disk ends the file with 0xFEFF, a failed open is
// answered, and the close (fileBytesLeft 0) hands the mutex back.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "common/control_block.h"
#include "common/object_names.h"
#include "common/tests/support/process_instance_code.h"
#include "helpers/disk_writer/ring_copy.h"
#include "helpers/disk_writer/writer_loop.h"
#include "platform/file.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/syscalls.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"

namespace kx::dsk {
namespace {

TEST(RingCopy, PlansWholeScansWithinTheRingAndTheFile) {
  struct Case {
    const char* name;
    RingPosition read, produced;
    std::uint32_t bytesLeft;
    std::uint32_t samples;
    bool overrun, full;
    std::uint32_t firstPiece;
  };
  constexpr std::uint32_t ring = 30;  // 10 scans of 3 channels
  for (const Case& c : {
           Case{"nothing_new", {6, 1}, {6, 1}, 1000, 0, false, false, 0},
           Case{"partial_scan_waits", {6, 1}, {8, 1}, 1000, 0, false, false, 0},
           Case{"two_scans", {6, 1}, {12, 1}, 1000, 6, false, false, 6},
           Case{"across_the_wrap", {24, 1}, {3, 2}, 1000, 9, false, false, 6},
           Case{"file_limit_in_scans", {0, 1}, {27, 1}, 20, 9, false, true, 9},
           Case{"exactly_full", {0, 1}, {6, 1}, 12, 6, false, true, 6},
           Case{"a_ring_behind", {6, 1}, {6, 2}, 1000, 0, true, false, 0},
           Case{"producer_restarted", {6, 3}, {3, 0}, 1000, 0, true, false, 0},
       }) {
    SCOPED_TRACE(c.name);
    const CopyPlan plan = PlanCopy(c.read, c.produced, ring, 3, c.bytesLeft);
    EXPECT_EQ(plan.samples, c.samples);
    EXPECT_EQ(plan.overrun, c.overrun);
    EXPECT_EQ(plan.fileFull, c.full);
    EXPECT_EQ(plan.firstPiece, c.firstPiece);
  }
  EXPECT_EQ(Advance({24, 1}, 9, ring), (RingPosition{3, 2}));
}

// A write that ended on a block or page leaves part of a scan in the file: the next copy
// completes it and goes on in whole scans, within the file's bytes.
TEST(RingCopy, CompletesTheScanPartlyInTheFile) {
  struct Case {
    const char* name;
    RingPosition read, produced;
    std::uint32_t bytesLeft;
    unsigned partial;
    std::uint32_t samples;
    bool full;
  };
  constexpr std::uint32_t ring = 30;
  for (const Case& c : {
           Case{"rest_of_the_scan", {7, 1}, {9, 1}, 1000, 1, 2, false},
           Case{"rest_and_two_scans", {8, 1}, {15, 1}, 1000, 2, 7, false},
           Case{"across_the_wrap", {28, 1}, {3, 2}, 1000, 1, 5, false},
           Case{"file_ends_with_the_scan", {7, 1}, {15, 1}, 4, 1, 2, true},
       }) {
    SCOPED_TRACE(c.name);
    const CopyPlan plan = PlanCopy(c.read, c.produced, ring, 3, c.bytesLeft, c.partial);
    EXPECT_EQ(plan.samples, c.samples);
    EXPECT_EQ(plan.fileFull, c.full);
  }
}

TEST(RingCopy, AlignedSamplesEndOnTheLastWholeUnit) {
  struct Case {
    std::uint32_t samples;
    std::int64_t position;
    std::uint32_t unit;
    std::uint32_t aligned;
  };
  for (const Case& c : {
           Case{3000, 1156, 4096, 1470},      // the header's page filled
           Case{100, 1156, 4096, 0},          // short of the page's end: waits
           Case{4096, 4096, 4096, 4096},      // two whole pages
           Case{2047, 4096, 4096, 0},         // one sample short of a page
           Case{5000, 8192, 4096, 4096},      // two pages and some
           Case{20000, 1156, 32768, 15806},   // the header's block filled
           Case{16383, 32768, 32768, 0},      // one sample short of a block
           Case{40000, 32768, 32768, 32768},  // two blocks and some
           Case{10, 1157, 4096, 10},          // an odd offset never ends on a unit: all of them
       }) {
    EXPECT_EQ(AlignedSamples(c.samples, c.position, c.unit), c.aligned) << c.samples << " at " << c.position;
  }
}

// While recording: more than half a block waiting goes in as far as the file's last half block
// (in a memory-backed folder its last page, at most half the ring at a time where the rest is more
// than half a block); less waits for a whole block, or for the last page once three quarters of a
// small ring wait.
TEST(RingCopy, WritesEndOnHalfBlocksOnceMoreThanHalfABlockWaits) {
  struct Case {
    const char* name;
    std::uint32_t samples;
    std::int64_t position;
    std::uint32_t ringSamples;
    bool inMemory;
    std::uint32_t written;
  };
  constexpr std::uint32_t ring = 31488;
  for (const Case& c : {
           Case{"header_then_a_half_block", 9000, 1156, ring, false, 7614},   // to 16384
           Case{"three_half_blocks", 25000, 16384, ring, false, 24576},       // to 65536
           Case{"just_over_half_a_block", 8193, 20480, ring, false, 6144},    // to 32768
           Case{"half_a_block_waits", 8192, 36864, ring, false, 0},           // short of the next block
           Case{"less_reaching_a_block", 7000, 20480, ring, false, 6144},     // the block's end
           Case{"small_ring_crowded", 3000, 8192, 4000, false, 2048},         // to the last page
           Case{"small_ring_not_crowded", 2000, 8192, 4000, false, 0},
           Case{"odd_position", 9000, 1157, ring, false, 9000},
           Case{"full_ring_on_disk", 31480, 16384, ring, false, 24576},       // to 65536 in one write
           Case{"full_ring_in_memory", 31480, 16384, ring, true, 14336},      // half the ring, to 45056
           Case{"rest_would_wait_in_memory", 20000, 16384, ring, true, 18432},  // to 53248 in one write
           Case{"header_then_pages_in_memory", 10000, 1156, ring, true, 9662},  // to 20480, not 16384
           Case{"half_a_block_waits_in_memory", 8192, 36864, ring, true, 0},  // as on a disk
           Case{"less_reaching_a_block_in_memory", 7000, 20480, ring, true, 6144},
       }) {
    EXPECT_EQ(SamplesToWrite(c.samples, c.position, c.ringSamples, LargeWriteEndBytes(c.inMemory),
                             LargeWriteMostSamples(c.inMemory, c.ringSamples)),
              c.written)
        << c.name;
  }
}

TEST(RingCopy, ErrorsBecomeTheAnswersTheProgramReports) {
  EXPECT_EQ(ResultForError(112), DiskWriterResult::diskFull);
  EXPECT_EQ(ResultForError(5), 5);
  EXPECT_EQ(ResultForError(29), 0x0AFF);
  EXPECT_EQ(ResultForError(2), 2);
}

constexpr unsigned kChannels = 3;
constexpr unsigned kCounterPeriod = 5000;  // scan numbers repeat so that every sample fits 14 bits

// The program's and the server's side of one instance, with the writer on a thread.
class WriterRig : public ::testing::Test {
 protected:
  void SetUp() override {
    code_ = kx::test::ProcessInstanceCode();
    disk_ = plat::SharedMapping::create(objectName(kDiskBufferName, code_), DISK_BUFFER_BYTES);
    ASSERT_TRUE(disk_);
    sem_ = plat::CreateSemaphore(objectName(kKivrelSemName, code_).c_str(), 0, 1);
    mutex_ = plat::CreateMutex(objectName(kKivrelMutexName, code_).c_str(), true);
    ring_ = plat::CreateMutex(objectName(kCirchdMutexName, code_).c_str(), false);
    cb().scanChannels = kChannels;
    cb().ringSamples = static_cast<std::uint16_t>(DISK_RING_SAMPLES / kChannels * kChannels);
    path_ = dataFolder() + "RUN.KVR";
    std::ofstream(path_, std::ios::binary) << std::string(header_, 'H');
    // A rig's system calls are in place before the writer starts and stay until it has ended.
    if (calls_) hooked_.emplace(*calls_);
    startWriter();
  }
  // Where the recording's data file lies (ends in "/").
  virtual std::string dataFolder() { return folder_.path(); }
  virtual void startWriter() {
    writer_ = std::thread([this] {
      writerThread_ = kxtest::currentThreadId();
      exit_ = RunDiskWriter(code_, [this] { return !stopOwner_; }, timing_);
    });
  }
  void TearDown() override {
    stopOwner_ = true;
    if (writer_.joinable()) writer_.join();
    hooked_.reset();
    if (process_) kxtest::killAndReap(*process_);
    for (plat::HANDLE32 h : {sem_, mutex_, ring_}) plat::CloseHandle(h);
  }

  AcquisitionControlBlock& cb() { return *controlBlockOf(disk_.data()); }
  std::int16_t* ring() { return ringOf(disk_.data()); }

  // The program's request and go: the answer.
  // `beforeTheGo` runs between the writer's answer and the go.
  std::uint16_t startFile(std::uint32_t bytes, const std::function<void()>& beforeTheGo = {}) {
    setRecordingPath(cb(), path_);
    cb().fileBytesLeft = bytes;
    plat::ReleaseMutex(mutex_);
    atomicDiskWriterResult(cb()).store(DiskWriterResult::pending);
    plat::ReleaseSemaphore(sem_, 1, nullptr);
    EXPECT_TRUE(waitFor([&] { return atomicDiskWriterResult(cb()).load() != DiskWriterResult::pending; }));
    EXPECT_EQ(plat::WaitForSingleObject(mutex_, 10000), plat::WAIT_OBJECT_0);
    const std::uint16_t answer = atomicDiskWriterResult(cb()).load();
    if (answer == 0) {
      if (beforeTheGo) beforeTheGo();
      plat::ReleaseMutex(mutex_);
      plat::ReleaseSemaphore(sem_, 1, nullptr);
    }
    return answer;
  }
  // The server taking an arm request: the arm position, and the segment's start, is where it
  // stores next.
  void arm() {
    cb().armIndex = atomicWriteIndex(cb()).load();
    cb().armIndexWrap = atomicWrapCount(cb()).load();
    setSegmentStart(cb(), {atomicWriteIndex(cb()).load(), atomicWrapCount(cb()).load()});
    atomicControlFlags(cb()).store(ControlFlag::RECORDING);
  }
  // Waits until the writer waits for the ring mutex this test holds: a futex wait on a lock word
  // whose waiters bit is set (the producer word it otherwise sleeps on holds writeIndex, far
  // below that bit).
  bool writerWaitsForTheRingMutex() {
    constexpr std::uint64_t kLockWaiters = 0x80000000u;
    return kxtest::waitUntilSleepingIn(
        static_cast<int>(::getpid()), writerThread_,
        [&](const std::vector<std::uint64_t>& call) {
          return call.size() > 3 && call[0] == SYS_futex && (call[3] & kLockWaiters) != 0;
        },
        20000);
  }
  void stop() { atomicControlFlags(cb()).store(0); }
  // Stores `scans` scans that count on from the last one (the server's part), under the ring
  // mutex as the server stores a block: a position read between the wrap count and the index
  // is taken whole only under that mutex.
  void produce(unsigned scans) {
    const std::uint16_t ringSamples = cb().ringSamples;
    ASSERT_EQ(plat::WaitForSingleObject(ring_, 10000), plat::WAIT_OBJECT_0);
    for (unsigned s = 0; s < scans; ++s) {
      std::uint16_t index = atomicWriteIndex(cb()).load();
      for (unsigned c = 0; c < kChannels; ++c) {
        ring()[index + c] = static_cast<std::int16_t>(((next_ % kCounterPeriod) * kChannels + c) << 2);
      }
      ++next_;
      index = static_cast<std::uint16_t>(index + kChannels);
      if (index >= ringSamples) {
        index = 0;
        atomicWrapCount(cb()).fetch_add(1);
      }
      atomicWriteIndex(cb()).store(index);
    }
    plat::ReleaseMutex(ring_);
  }
  // Produces `scans` in steps the writer keeps up with (it never falls a ring behind).
  void produceFollowed(unsigned scans) {
    while (scans > 0) {
      const unsigned step = std::min(scans, 1000u);
      const std::uint32_t before = cb().fileBytesLeft;
      produce(step);
      scans -= step;
      EXPECT_TRUE(waitFor([&] { return cb().fileBytesLeft == 0 || before - cb().fileBytesLeft >= 2 * kChannels * step; }));
    }
  }
  // The samples after the header, as scan numbers (-1 where a scan does not count up).
  std::vector<long> fileScans() {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.erase(0, header_);
    std::vector<long> scans;
    for (std::size_t at = 0; at + 2 * kChannels <= bytes.size(); at += 2 * kChannels) {
      std::int16_t first;
      std::memcpy(&first, &bytes[at], 2);
      scans.push_back((static_cast<std::uint16_t>(first) >> 2) / kChannels);
    }
    EXPECT_EQ(bytes.size() % (2 * kChannels), 0u) << "whole scans only";
    return scans;
  }
  bool waitFor(const std::function<bool()>& done) {
    const std::uint64_t end = plat::GetTickCount64() + 20000;
    while (plat::GetTickCount64() < end) {
      if (done()) return true;
      plat::Sleep(1);
    }
    return done();
  }
  // Close: fileBytesLeft 0 under the ring mutex; the writer hands the mutex back.
  void closeFile() {
    plat::WaitForSingleObject(ring_, 10000);
    cb().fileBytesLeft = 0;
    plat::ReleaseMutex(ring_);
    EXPECT_EQ(plat::WaitForSingleObject(mutex_, 10000), plat::WAIT_OBJECT_0) << "the writer let go";
  }

  kxtest::TempFolder folder_;
  InstanceCode code_;
  plat::SharedMapping disk_;
  plat::HANDLE32 sem_ = 0, mutex_ = 0, ring_ = 0;
  std::string path_;
  std::size_t header_ = 1156;
  WriterTiming timing_{20, 1, 50};
  std::thread writer_;
  std::atomic<bool> stopOwner_{false};
  std::optional<plat::ProcessRef> process_;  // the writer as a program (instead of the thread)
  int exit_ = -1;
  std::atomic<int> writerThread_{0};
  unsigned next_ = 0;
  std::optional<plat::Syscalls> calls_;  // the writer's system calls, where a rig hooks them
  std::optional<plat::ScopedSyscalls> hooked_;
};

TEST_F(WriterRig, SegmentsOverRingWrapsReachTheFileWholeAndInOrder) {
  ASSERT_EQ(startFile(1u << 30), 0);
  produce(100);  // before the arm: not recorded
  arm();
  const unsigned ringScans = cb().ringSamples / kChannels;
  produceFollowed(3 * ringScans + 123);
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  const std::uint32_t afterFirst = (1u << 30) - cb().fileBytesLeft;
  EXPECT_EQ(afterFirst, 2u * kChannels * (3 * ringScans + 123)) << "every stored scan, once";
  produce(50);  // stopped: not recorded
  arm();
  produceFollowed(500);
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  const std::vector<long> scans = fileScans();
  ASSERT_EQ(scans.size(), 3 * ringScans + 123 + 500);
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const long expected = i < 3 * ringScans + 123 ? 100 + static_cast<long>(i)
                                                  : 150 + static_cast<long>(i);
    ASSERT_EQ(scans[i], expected % kCounterPeriod) << i;
  }
}

// The server stores wrapCount and then writeIndex under the ring mutex; a writer that reads the
// position between the two sees it a ring ahead. It must take that for what it is (a store under
// way), wait for the mutex and copy on: no gap, no scan lost.
TEST_F(WriterRig, APositionHalfStoredAtTheRingsWrapIsNoOverrun) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  const unsigned ringScans = cb().ringSamples / kChannels;
  produceFollowed(ringScans - 1);  // the next scan ends at the ring's end
  ASSERT_EQ(atomicWriteIndex(cb()).load(), cb().ringSamples - kChannels);
  // The last scan of the ring, stored as the server does, the position half written.
  ASSERT_EQ(plat::WaitForSingleObject(ring_, 10000), plat::WAIT_OBJECT_0);
  const std::uint16_t index = atomicWriteIndex(cb()).load();
  for (unsigned c = 0; c < kChannels; ++c) {
    ring()[index + c] = static_cast<std::int16_t>(((next_ % kCounterPeriod) * kChannels + c) << 2);
  }
  ++next_;
  atomicWrapCount(cb()).fetch_add(1);
  plat::WakeSharedWordWaiters(producerWordOf(cb()));
  EXPECT_TRUE(writerWaitsForTheRingMutex()) << "the writer waits for the store to end";
  atomicWriteIndex(cb()).store(0);
  plat::ReleaseMutex(ring_);
  produceFollowed(10);
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  EXPECT_EQ(atomicGapCount(cb()).load(), 0u);
  closeFile();
  const std::vector<long> scans = fileScans();
  ASSERT_EQ(scans.size(), ringScans + 10);
  for (std::size_t i = 0; i < scans.size(); ++i) {
    ASSERT_EQ(scans[i], static_cast<long>(i) % kCounterPeriod) << i;
  }
}

// Record and Stop both between two of the writer's looks (a busy machine, a Record closed at
// once): the server took the arm and stored scans, the writer next sees the stop pending. The
// scans stored from the arm are the recording's and go into the file before the stop is
// acknowledged, for a file's first recording and for one appended after a recording the writer
// saw, and for one armed and stopped before the writer took the go to write the file.
TEST_F(WriterRig, ARecordingStoppedBeforeTheWriterLookedReachesTheFile) {
  for (const bool appended : {false, true}) {
    SCOPED_TRACE(appended ? "appended" : "first");
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(header_, 'H');
    next_ = 0;
    ASSERT_EQ(startFile(1u << 30), 0);
    produce(20);  // before the arm: not recorded
    std::vector<long> expected;
    if (appended) {
      cb().armStatus[1] = 0;
      arm();
      produceFollowed(40);
      atomicControlFlags(cb()).store(ControlFlag::ARM);
      ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
      for (long i = 20; i < 60; ++i) expected.push_back(i);
      produce(5);
    }
    // The writer, idle, looks for a stop under the ring mutex; it waits there while the program
    // arms, the server takes the arm and stores, and the program asks for the stop.
    ASSERT_EQ(plat::WaitForSingleObject(ring_, 10000), plat::WAIT_OBJECT_0);
    ASSERT_TRUE(writerWaitsForTheRingMutex()) << "the writer looks while the test holds the ring";
    cb().armStatus[1] = 0;
    arm();
    const long first = static_cast<long>(next_);
    produce(30);
    atomicControlFlags(cb()).store(ControlFlag::ARM);
    plat::ReleaseMutex(ring_);
    for (long i = first; i < first + 30; ++i) expected.push_back(i);
    ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
    EXPECT_EQ((1u << 30) - cb().fileBytesLeft, 2u * kChannels * expected.size()) << "the scans in the file counted";
    closeFile();
    EXPECT_EQ(fileScans(), expected);
    atomicControlFlags(cb()).store(0);
  }
}

TEST_F(WriterRig, ARecordingStoppedBeforeTheWriterTookTheGoReachesTheFile) {
  produce(20);  // before the arm: not recorded
  ASSERT_EQ(startFile(1u << 30,
                      [&] {
                        cb().armStatus[1] = 0;
                        arm();
                        produce(30);
                        atomicControlFlags(cb()).store(ControlFlag::ARM);
                      }),
            0);
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  std::vector<long> expected;
  for (long i = 20; i < 50; ++i) expected.push_back(i);
  EXPECT_EQ(fileScans(), expected);
}

TEST_F(WriterRig, TheFileHoldsExactlyItsCapacity) {
  const std::uint32_t capacity = 2 * kChannels * 700;
  ASSERT_EQ(startFile(capacity), 0);
  arm();
  produceFollowed(2000);
  ASSERT_TRUE(waitFor([&] { return plat::WaitForSingleObject(mutex_, 0) == plat::WAIT_OBJECT_0; }))
      << "the writer ends the full file and lets go";
  EXPECT_EQ(cb().fileBytesLeft, 0u);
  EXPECT_EQ(atomicDiskWriterResult(cb()).load(), 0) << "full is not an error";
  EXPECT_EQ(fileScans().size(), 700u);
}

std::atomic<int> gWritesBeforeFull{0};

// Only the recording's writes fail: the platform's own (its object table) go on.
bool IsDataFile(int fd) {
  char target[512] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)).ends_with(".KVR");
}

// The data file's writes fail with ENOSPC once gWritesBeforeFull have gone through.
class FullDiskWriterRig : public WriterRig {
 protected:
  FullDiskWriterRig() {
    gWritesBeforeFull = 1 << 30;
    calls_ = plat::realSyscalls();
    calls_->write = [](int fd, const void* b, size_t n) -> long {
      if (IsDataFile(fd) && gWritesBeforeFull.fetch_sub(1) <= 0) return errno = ENOSPC, -1;
      return plat::realSyscalls().write(fd, b, n);
    };
  }
};

TEST_F(FullDiskWriterRig, AFullDiskEndsTheFileWithItsAnswer) {
  ASSERT_EQ(startFile(1u << 30), 0);
  gWritesBeforeFull = 3;
  arm();
  // The writer may take many scans in one write: scans keep coming until its fourth write fails
  // and it ends the file; then it lets go of it.
  produceFollowed(1000);
  ASSERT_TRUE(waitFor([&] {
    if (cb().fileBytesLeft == 0) return true;
    produce(20);
    return false;
  }));
  ASSERT_TRUE(waitFor([&] { return plat::WaitForSingleObject(mutex_, 0) == plat::WAIT_OBJECT_0; }));
  EXPECT_EQ(atomicDiskWriterResult(cb()).load(), DiskWriterResult::diskFull);
  EXPECT_EQ(cb().fileBytesLeft, 0u);
  const std::vector<long> scans = fileScans();
  EXPECT_FALSE(scans.empty());
  for (std::size_t i = 0; i < scans.size(); ++i) ASSERT_EQ(scans[i], static_cast<long>(i % kCounterPeriod)) << i;
}

// What the writer thread's hooks saw, kept and read under one lock.
std::mutex gSeenLock;
std::vector<std::int64_t> gDataWriteEnds;
std::vector<std::pair<std::int64_t, std::int64_t>> gWriteBacks;  // offset, bytes
template <typename T>
T Seen(const T& seen) {
  const std::lock_guard lock(gSeenLock);
  return seen;
}

// A writer with no sync due while the test runs (and, unless told, no scan waiting too long for
// a whole block): its writes show where it ends them by itself.
class PageWriterRig : public WriterRig {
 protected:
  PageWriterRig() {
    calls_ = plat::realSyscalls();
    calls_->syncFileRange = [](int fd, std::int64_t offset, std::int64_t bytes, unsigned flags) {
      if (IsDataFile(fd)) {
        const std::lock_guard lock(gSeenLock);
        gWriteBacks.emplace_back(offset, bytes);
      }
      return plat::realSyscalls().syncFileRange(fd, offset, bytes, flags);
    };
    calls_->write = [](int fd, const void* b, size_t n) -> long {
      return RecordWriteEnd(fd, plat::realSyscalls().write(fd, b, n));
    };
    calls_->writev = [](int fd, const struct ::iovec* pieces, int count) -> long {
      return RecordWriteEnd(fd, plat::realSyscalls().writev(fd, pieces, count));
    };
  }
  static long RecordWriteEnd(int fd, long done) {
    if (done > 0 && IsDataFile(fd)) {
      const std::lock_guard lock(gSeenLock);
      gDataWriteEnds.push_back(plat::realSyscalls().lseek(fd, 0, SEEK_CUR));
    }
    return done;
  }
  void SetUp() override {
    timing_.syncIntervalMs = 600000;
    timing_.holdMs = holdMs_;
    gDataWriteEnds.clear();
    gWriteBacks.clear();
    WriterRig::SetUp();
  }
  std::int64_t fileSize() { return static_cast<std::int64_t>(std::filesystem::file_size(path_)); }
  // Produces `scans` once the ring has room for them beside the scans the writer has not written
  // yet (it leaves them there until they complete a block or fill three quarters of the ring).
  void produceWithRoom(unsigned scans) {
    ASSERT_TRUE(waitFor([&] { return roomFor(scans); }));
    produce(scans);
  }
  // The ring has room for `scans` beside the samples the writer has not given back (armIndex).
  bool roomFor(unsigned scans) {
    plat::WaitForSingleObject(ring_, 10000);
    const std::int64_t waiting = SamplesBetween({cb().armIndex, cb().armIndexWrap},
                                                {atomicWriteIndex(cb()).load(), atomicWrapCount(cb()).load()},
                                                cb().ringSamples);
    plat::ReleaseMutex(ring_);
    return waiting + scans * kChannels < cb().ringSamples;
  }

  // Stops and closes the file: it holds every scan stored, once and in order.
  void StopAndExpectEveryScanOnceInOrder() {
    stop();
    ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
    closeFile();
    const std::vector<long> scans = fileScans();
    ASSERT_EQ(scans.size(), next_);
    for (std::size_t i = 0; i < scans.size(); ++i) ASSERT_EQ(scans[i], static_cast<long>(i % kCounterPeriod)) << i;
  }

  std::uint32_t holdMs_ = 600000;
};

class HoldingWriterRig : public PageWriterRig {
 protected:
  HoldingWriterRig() { holdMs_ = 20; }
};

// A few scans short of a block (a slow line, a live file that playback reads) reach the file
// after holdMs although no sync is due.
TEST_F(HoldingWriterRig, ScansShortOfABlockReachTheFileAfterTheHoldTime) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  produce(100);
  ASSERT_TRUE(waitFor([&] { return fileSize() == static_cast<std::int64_t>(header_ + 2 * kChannels * 100); }));
  produce(50);
  ASSERT_TRUE(waitFor([&] { return fileSize() == static_cast<std::int64_t>(header_ + 2 * kChannels * 150); }));
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  EXPECT_EQ(fileScans().size(), 150u);
}

// The producer stops storing (the recording stopped, its instrument went away, the device
// paused): the scans the writer held for a whole block go into the file then, without any
// further scan arriving and with no hold time to run out, so that the file's size is the end of
// what was stored; when storing goes on, the file gets every scan once and in order.
TEST_F(PageWriterRig, WhatItHeldGoesInWhenTheProducerStopsStoring) {
  struct Case {
    const char* name;
    std::function<void(AcquisitionControlBlock&)> halt, goOn;
  };
  const auto paused = [](AcquisitionControlBlock& cb, bool on) {
    cb.pauseState = static_cast<std::uint8_t>(on ? cb.pauseState | PauseState::devicePaused
                                                 : cb.pauseState & ~PauseState::devicePaused);
  };
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  for (const Case& c : {
           Case{"instrument lost", [](auto& cb) { cb.deviceLost = 1; }, [](auto& cb) { cb.deviceLost = 0; }},
           Case{"device paused", [&](auto& cb) { paused(cb, true); }, [&](auto& cb) { paused(cb, false); }},
           Case{"recording stopped", [&](auto&) { stop(); }, [&](auto&) { arm(); }},
           Case{"paused once more", [&](auto& cb) { paused(cb, true); }, [&](auto& cb) { paused(cb, false); }},
       }) {
    SCOPED_TRACE(c.name);
    produceWithRoom(100);  // 600 bytes: far short of a whole block
    c.halt(cb());
    const auto stored = static_cast<std::int64_t>(header_ + 2 * kChannels * next_);
    EXPECT_TRUE(waitFor([&] { return fileSize() == stored; })) << fileSize() << " of " << stored;
    c.goOn(cb());
  }
  produceWithRoom(100);
  StopAndExpectEveryScanOnceInOrder();
}

TEST_F(PageWriterRig, WritesEndOnPagesWhileRecordingAndEverythingAtTheStop) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  produce(100);  // 600 bytes after a header of 1156: short of the first page
  unsigned scans = 100;
  while (header_ + 2 * kChannels * scans < kFileBlockBytes + kFilePageBytes) {
    produceWithRoom(2000);
    scans += 2000;
  }
  ASSERT_TRUE(waitFor([&] { return fileSize() >= kFileBlockBytes; }));
  produce(700);
  scans += 700;
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();  // the writer lets go of the mutex after its last write
  const std::vector<std::int64_t> writeEnds = Seen(gDataWriteEnds);
  ASSERT_FALSE(writeEnds.empty());
  for (std::size_t i = 0; i + 1 < writeEnds.size(); ++i) {
    EXPECT_EQ(writeEnds[i] % 4096, 0) << "write " << i << " of " << writeEnds.size();
  }
  EXPECT_EQ(writeEnds.back(), static_cast<std::int64_t>(header_ + 2 * kChannels * scans)) << "all at the stop";
  const std::vector<long> scansRead = fileScans();
  ASSERT_EQ(scansRead.size(), scans);
  for (std::size_t i = 0; i < scansRead.size(); ++i) ASSERT_EQ(scansRead[i], static_cast<long>(i % kCounterPeriod)) << i;
}

// A rig's data file in a memory-backed folder (/dev/shm), where there is one.
template <typename Rig>
class InMemoryFolder : public Rig {
 protected:
  // Whether the data file goes into the memory-backed folder (else into the temporary folder).
  virtual bool memoryBacked() { return true; }
  void SetUp() override {
    if (memoryBacked()) {
      char folder[] = "/dev/shm/kx-writer-XXXXXX";
      if (::mkdtemp(folder) == nullptr) GTEST_SKIP() << "no memory-backed folder";
      memoryFolder_ = folder;
    }
    Rig::SetUp();
  }
  void TearDown() override {
    Rig::TearDown();
    if (!memoryFolder_.empty()) std::filesystem::remove_all(memoryFolder_);
  }
  std::string dataFolder() override { return memoryFolder_.empty() ? this->folder_.path() : memoryFolder_ + "/"; }
  std::string memoryFolder_;
};

// The page writer's data file in a memory-backed folder.
using MemoryPageWriterRig = InMemoryFolder<PageWriterRig>;

// More than half a block waiting goes into the file at once, without waiting for a whole block,
// as far as the file's last half block; the file gets every scan once and in order.
TEST_F(PageWriterRig, MoreThanHalfABlockGoesInAsFarAsTheLastHalfBlock) {
  if (plat::File::Open(path_, plat::FileAccess::Read, plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting)
          .inMemory()) {
    GTEST_SKIP() << "the temporary folder is memory-backed";
  }
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  produce(3000);  // 18000 bytes after a header of 1156: past the first half block
  ASSERT_TRUE(waitFor([&] { return fileSize() == kFileHalfBlockBytes; })) << fileSize();
  unsigned scans = 3000;
  while (fileSize() < 3 * (1 << 20)) {
    produceWithRoom(1000);
    scans += 1000;
  }
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  const std::vector<std::int64_t> writeEnds = Seen(gDataWriteEnds);
  ASSERT_GT(writeEnds.size(), 2u);
  for (std::size_t i = 0; i + 1 < writeEnds.size(); ++i) {
    EXPECT_EQ(writeEnds[i] % kFileHalfBlockBytes, 0) << "write " << i << " of " << writeEnds.size();
  }
  const std::vector<long> scansRead = fileScans();
  ASSERT_EQ(scansRead.size(), scans);
  for (std::size_t i = 0; i < scansRead.size(); ++i) ASSERT_EQ(scansRead[i], static_cast<long>(i % kCounterPeriod)) << i;
}

// In a memory-backed folder a ring holding more than half a block goes into the file as far as
// the file's last page, where a disk's file stops at its last half block (up to 16 KiB less).
// Each segment is armed with its scans already in the ring, so the writer finds them all at
// once; at its stop the rest follows, and the file holds every scan once and in order.
TEST_F(MemoryPageWriterRig, MoreThanHalfABlockGoesInAsFarAsTheLastPage) {
  ASSERT_EQ(startFile(1u << 30), 0);
  unsigned scans = 0;
  for (const unsigned stored : {3500u, 7000u, 10400u, 5000u}) {  // up to a ring all but a few scans full
    SCOPED_TRACE(testing::Message() << stored << " scans");
    const std::int64_t start = fileSize();
    const RingPosition armAt{atomicWriteIndex(cb()).load(), atomicWrapCount(cb()).load()};
    produce(stored);
    scans += stored;
    cb().armIndex = armAt.index;
    cb().armIndexWrap = armAt.wrap;
    atomicControlFlags(cb()).store(ControlFlag::RECORDING);
    const std::int64_t end = start + 2 * kChannels * stored;
    ASSERT_GT(end / kFilePageBytes * kFilePageBytes, end / kFileHalfBlockBytes * kFileHalfBlockBytes);
    EXPECT_TRUE(waitFor([&] { return fileSize() == end / kFilePageBytes * kFilePageBytes; })) << fileSize();
    stop();
    ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1 && fileSize() == end; })) << fileSize();
  }
  closeFile();
  const std::vector<long> scansRead = fileScans();
  ASSERT_EQ(scansRead.size(), scans);
  for (std::size_t i = 0; i < scansRead.size(); ++i) ASSERT_EQ(scansRead[i], static_cast<long>(i % kCounterPeriod)) << i;
}

// Where the data file lies and which road the writer takes: large writes that end on the file's
// half blocks or pages and leave the rest of the ring waiting (a write may end inside a scan),
// or write-through, where every turn writes all it finds.
struct SameFileCase {
  const char* name;
  bool inMemory;
  bool writeThrough;
};

class SameFileRig : public MemoryPageWriterRig, public ::testing::WithParamInterface<SameFileCase> {
 protected:
  bool memoryBacked() override { return GetParam().inMemory; }
  // Stores `scans` while recording; the file must then hold them as the server stored them.
  void record(unsigned scans) {
    for (unsigned s = 0; s < scans; ++s) {
      for (unsigned c = 0; c < kChannels; ++c) {
        expected_.push_back(static_cast<std::int16_t>((((next_ + s) % kCounterPeriod) * kChannels + c) << 2));
      }
    }
    produceWithRoom(scans);
  }
  std::vector<std::int16_t> fileSamples() {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() > header_ ? (bytes.size() - header_) / 2 : 0);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + header_, 2 * samples.size());
    return samples;
  }
  std::vector<std::int16_t> expected_;
};

// The file holds every sample the server stored while recording, in order, and nothing else:
// over several ring wraps, runs of scans of uneven size (so that writes end inside scans), a
// stop with scans stored after it, a second segment, and the close.
TEST_P(SameFileRig, TheFileHoldsTheStoredSamplesWhicheverRoadTheWriterTakes) {
  if (GetParam().writeThrough) cb().storageFlags = StorageFlag::writeThrough;
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  const unsigned ringScans = cb().ringSamples / kChannels;
  for (unsigned stored = 0; stored < 3 * ringScans;) {
    const unsigned run = 577 + stored % 3001;
    record(run);
    stored += run;
  }
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  produce(50);  // stopped: not recorded
  arm();
  for (const unsigned run : {4099u, 10u, 8191u, 2730u}) record(run);
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  const std::vector<std::int16_t> samples = fileSamples();
  ASSERT_EQ(samples.size(), expected_.size());
  for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], expected_[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(Roads, SameFileRig,
                         ::testing::Values(SameFileCase{"LargeWritesOnDisk", false, false},
                                           SameFileCase{"LargeWritesInMemory", true, false},
                                           SameFileCase{"WriteThroughOnDisk", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no sync due, every MiB written is sent on to the disk in turn, from the header's end on,
// so that a later sync has little left to wait for.
TEST_F(PageWriterRig, EachMebibyteWrittenIsSentToTheDiskWithoutASync) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  const std::int64_t mebibyte = 1 << 20;
  while (fileSize() < static_cast<std::int64_t>(header_) + 3 * mebibyte) produceWithRoom(2000);
  stop();
  ASSERT_TRUE(waitFor([&] { return cb().armStatus[1] == 1; }));
  closeFile();
  const auto writeBacks = Seen(gWriteBacks);
  ASSERT_GE(writeBacks.size(), 2u);
  std::int64_t next = static_cast<std::int64_t>(header_);
  for (const auto& [offset, bytes] : writeBacks) {
    EXPECT_EQ(offset, next) << "the ranges follow each other";
    EXPECT_GE(bytes, mebibyte);
    next = offset + bytes;
  }
  EXPECT_LE(next, fileSize());
}

// Closed while a write that ended on a block left part of a scan in the file: the file ends at
// the last whole scan.
TEST_F(PageWriterRig, AFileClosedWithPartOfAScanEndsAtTheLastWholeScan) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  // The first block of the file that ends inside a scan, written with the scans before it.
  std::int64_t blockEnd = kFileBlockBytes;
  while ((blockEnd - static_cast<std::int64_t>(header_)) % (2 * kChannels) == 0) blockEnd += kFileBlockBytes;
  for (unsigned scans = 0; static_cast<std::int64_t>(header_ + 2 * kChannels * scans) <= blockEnd; scans += 2500) {
    produceWithRoom(2500);
  }
  ASSERT_TRUE(waitFor([&] { return fileSize() == blockEnd; }));
  closeFile();
  const std::vector<long> scans = fileScans();
  EXPECT_EQ(scans.size(), (blockEnd - header_) / (2 * kChannels));
  for (std::size_t i = 0; i < scans.size(); ++i) ASSERT_EQ(scans[i], static_cast<long>(i % kCounterPeriod)) << i;
}

std::atomic<int> gWritesToPass{-1};  // data-file writes that go through before one stops
std::atomic<bool> gStoppedInWrite{false}, gGoOn{false};

// A data-file write that stops before it reaches the file, as a writer killed there would.
void StopAtTheChosenWrite(int fd) {
  if (!IsDataFile(fd) || gWritesToPass.fetch_sub(1) != 0) return;
  gStoppedInWrite = true;
  while (!gGoOn) plat::Sleep(1);
  gStoppedInWrite = false;
}

void (*gBeforeWrite)(int fd) = nullptr;  // the hook of the rig below

// The writer with a hook that runs before each of its writes reaches the file.
class HookedWriterRig : public PageWriterRig {
 protected:
  explicit HookedWriterRig(void (*hook)(int fd)) {
    gBeforeWrite = hook;
    calls_->write = [](int fd, const void* b, size_t n) -> long {
      gBeforeWrite(fd);
      return plat::realSyscalls().write(fd, b, n);
    };
    calls_->writev = [](int fd, const struct ::iovec* pieces, int count) -> long {
      gBeforeWrite(fd);
      return plat::realSyscalls().writev(fd, pieces, count);
    };
  }
};

// The writer stopped at a chosen write of the data file, after it has taken samples from the
// ring and before they are in the file.
class StoppedWriterRig : public HookedWriterRig {
 protected:
  StoppedWriterRig() : HookedWriterRig(StopAtTheChosenWrite) {}
  void SetUp() override {
    gWritesToPass = -1;
    gGoOn = false;
    gStoppedInWrite = false;
    HookedWriterRig::SetUp();
  }
  void TearDown() override {
    gGoOn = true;
    HookedWriterRig::TearDown();
  }
  // Stores scans while the ring has room, until the writer stops in its write.
  void produceUntilStopped() {
    ASSERT_TRUE(waitFor([&] {
      if (gStoppedInWrite) return true;
      if (roomFor(200)) produce(200);
      return false;
    }));
  }
};

// The samples the ring gave back to the server (up to armIndex, where it may store again) are
// the file's: a writer that dies between taking samples and writing them must not have given
// them back. Stopped at its first write, a few writes later and after some ring wraps (a write
// across the ring's end among them), the file holds every sample before armIndex.
TEST_F(StoppedWriterRig, EverySampleTheRingGaveBackIsInTheFileWhileAWriteIsUnderWay) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  const RingPosition armedAt{cb().armIndex, cb().armIndexWrap};
  for (const int writesBefore : {0, 3, 20}) {
    SCOPED_TRACE(writesBefore);
    gWritesToPass = writesBefore;
    gGoOn = false;
    produceUntilStopped();
    plat::WaitForSingleObject(ring_, 10000);
    const std::int64_t givenBack =
        SamplesBetween(armedAt, {cb().armIndex, cb().armIndexWrap}, cb().ringSamples);
    plat::ReleaseMutex(ring_);
    EXPECT_LE(static_cast<std::int64_t>(header_) + 2 * givenBack, fileSize())
        << givenBack << " samples given back to the server";
    gGoOn = true;
    ASSERT_TRUE(waitFor([&] { return !gStoppedInWrite; }));
  }
  StopAndExpectEveryScanOnceInOrder();
}

std::atomic<int> gStopsInWrite{0}, gWritesLetGo{0};

// Every data-file write stops before it reaches the file until the test lets it go.
void StopAtEveryWrite(int fd) {
  if (!IsDataFile(fd)) return;
  const int stop = ++gStopsInWrite;
  while (gWritesLetGo < stop) plat::Sleep(1);
}

class SteppedWriterRig : public HookedWriterRig {
 protected:
  SteppedWriterRig() : HookedWriterRig(StopAtEveryWrite) {}
  void SetUp() override {
    gStopsInWrite = 0;
    gWritesLetGo = 0;
    HookedWriterRig::SetUp();
  }
  void TearDown() override {
    gWritesLetGo = 1 << 30;
    HookedWriterRig::TearDown();
  }
  // Stores scans as far as the writer lets the server go (armIndex).
  void fillRing() {
    while (roomFor(1)) produce(1);
  }
  // From the writer's first write on, 16 times: the ring filled as far as it may be during the
  // write, which is then let go; the next write must follow without another scan stored. Then
  // the file holds every scan once and in order.
  void ExpectEachWriteToFollowTheLastWhileTheRingIsFilledDuringIt() {
    ASSERT_TRUE(waitFor([&] { return gStopsInWrite > 0; }));
    for (int write = 1; write <= 16; ++write) {
      SCOPED_TRACE(testing::Message() << "write " << write);
      ASSERT_EQ(gStopsInWrite, write);
      fillRing();
      gWritesLetGo = write;
      ASSERT_TRUE(waitFor([&] { return gStopsInWrite == write + 1; }))
          << "the writer waits for scans the ring had no room for during its write";
    }
    gWritesLetGo = 1 << 30;
    StopAndExpectEveryScanOnceInOrder();
  }
};

// While a write is under way the server can store the next whole block beside the samples the
// writer still holds: with the ring filled as far as it may be during each write, the writer
// goes from write to write without waiting for another scan (the server and the writer do not
// take turns), and the file still gets every scan once and in order.
// The first write ends on the file's first half block whenever the writer looks: the scans
// stored before it reach past that half block and not past the next one (a writer that looked
// late at a ring filled further would write as far as a later half block and could leave less
// than half a block behind, which waits for more by design).
TEST_F(SteppedWriterRig, TheServerFillsTheNextBlockWhileAWriteIsUnderWay) {
  if (plat::File::Open(path_, plat::FileAccess::Read, plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting)
          .inMemory()) {
    GTEST_SKIP() << "the temporary folder is memory-backed: writes there end on pages";
  }
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  produce(3000);  // 18000 bytes after a header of 1156: past the first half block only
  ExpectEachWriteToFollowTheLastWhileTheRingIsFilledDuringIt();
}

// In a memory-backed folder the writer takes a full ring in two writes, so that the server stores
// into the half the first gave back while the second is under way: with the ring filled as far as
// it may be during each write, each write ends with the next one waiting in the ring (no store
// between them), and the file still gets every scan once and in order. A writer that took the
// whole ring in one write would wait for the server after each.
class MemorySteppedWriterRig : public InMemoryFolder<SteppedWriterRig> {};

TEST_F(MemorySteppedWriterRig, TheServerFillsOneHalfOfTheRingWhileTheOtherIsWritten) {
  ASSERT_EQ(startFile(1u << 30), 0);
  // Armed with a full ring stored already, so that the writer's first look finds it whole.
  const RingPosition armAt{atomicWriteIndex(cb()).load(), atomicWrapCount(cb()).load()};
  fillRing();
  cb().armIndex = armAt.index;
  cb().armIndexWrap = armAt.wrap;
  setSegmentStart(cb(), armAt);
  atomicControlFlags(cb()).store(ControlFlag::RECORDING);
  ExpectEachWriteToFollowTheLastWhileTheRingIsFilledDuringIt();
}

// The writer program started under a file-size limit (ulimit -f) just above the header: the
// write past the limit ends the file as a full disk does, and the writer goes on.
class LimitedWriterProgram : public WriterRig {
 protected:
  static constexpr rlim_t kLimit = 4096;
  void startWriter() override {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = kLimit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const char* bin = std::getenv("KX_BIN_DIR");
    process_ = kxtest::spawnTiedToTest(
        {std::string(bin ? bin : ".") + "/KVRDK100", "/x/KX" + std::string(code_.text()) + "NT.so"});
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_TRUE(process_);
  }
};

TEST_F(LimitedWriterProgram, AFileSizeLimitReadsAsAFullDisk) {
  ASSERT_EQ(startFile(1u << 30), 0);
  arm();
  ASSERT_TRUE(waitFor([&] {
    if (cb().fileBytesLeft == 0 || !plat::IsProcessAlive(*process_)) return true;
    produce(20);
    return false;
  }));
  ASSERT_TRUE(plat::IsProcessAlive(*process_)) << "exit " << plat::GetExitCodeProcess(*process_);
  ASSERT_TRUE(waitFor([&] { return plat::WaitForSingleObject(mutex_, 0) == plat::WAIT_OBJECT_0; }));
  EXPECT_EQ(atomicDiskWriterResult(cb()).load(), DiskWriterResult::diskFull);
  const std::vector<long> scans = fileScans();
  EXPECT_FALSE(scans.empty());
  for (std::size_t i = 0; i < scans.size(); ++i) ASSERT_EQ(scans[i], static_cast<long>(i)) << i;
}

TEST_F(WriterRig, AFileThatCannotBeOpenedIsAnsweredAndTheWriterWaitsForTheNext) {
  path_ = folder_ / "MISSING.KVR";
  EXPECT_EQ(startFile(1000), 2) << "file not found";
  path_ = folder_ / "RUN.KVR";
  ASSERT_EQ(startFile(2 * kChannels * 10), 0);
  arm();
  produceFollowed(20);
  ASSERT_TRUE(waitFor([&] { return plat::WaitForSingleObject(mutex_, 0) == plat::WAIT_OBJECT_0; }));
  EXPECT_EQ(fileScans().size(), 10u);
}

}  // namespace
}  // namespace kx::dsk
