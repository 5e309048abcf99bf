// The core exports called as a program calls them: a copy of the serial build loaded into this
// process, its exports bound by name.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

#include "common/control_block.h"
#include "common/driver_errors.h"
#include "common/info_record.h"
#include "driver/tests/support/driver_test_support.h"
#include "platform/local_socket.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"
#include "platform/tests/support/child_process.h"

namespace kx::drv::test {
namespace {

class ExportsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    copy = LoadCopy("KX100NT.so", dir.path(), "KX107NT.so");
    ASSERT_TRUE(copy.library) << plat::Library::loadError();
  }
  template <typename F>
  F bind(const char* name) {
    auto f = copy.bind<F>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  ScratchDir dir;
  LoadedCopy copy;
};

TEST_F(ExportsFixture, ProcessTableSlotsAndBounds) {
  auto get = bind<int32_t (*)(uint32_t)>("GetDevProcess");
  auto set = bind<uint32_t (*)(uint32_t, int32_t)>("SetDevProcess");
  int32_t self = plat::GetCurrentProcessId();
  EXPECT_EQ(get(0), self);                 // this process loaded the copy first
  EXPECT_EQ(get(4), -1);
  EXPECT_EQ(set(4, self), 4u);             // outside the table: nothing stored
  EXPECT_EQ(set(3, self), 3u);
  EXPECT_EQ(get(3), self);
  EXPECT_EQ(set(3, -1), 3u);
  EXPECT_EQ(get(3), -1);
  EXPECT_EQ(bind<int32_t (*)()>("GetAttachCount")(), 1);
}

TEST_F(ExportsFixture, PublishedHeaderRoundTrip) {
  auto publish = bind<uint32_t (*)(const void*, uint32_t)>("set_acq_header");
  auto copyHeader = bind<uint16_t (*)(int16_t, void*, uint32_t, uint16_t)>("kx_copy_header");
  auto address = bind<void* (*)()>("kx_get_acq_header");
  EXPECT_EQ(address(), nullptr);

  std::vector<uint8_t> first(1200, 0x11), second(2400, 0x22), longer(10000, 0x33);
  publish(first.data(), 1200);
  ASSERT_NE(address(), nullptr);
  publish(second.data(), 2400);
  std::vector<uint8_t> out(3000, 0);
  EXPECT_EQ(copyHeader(0, out.data(), 3000, 0), 0xFFFF);
  EXPECT_EQ(out[1199], 0x22);
  EXPECT_EQ(out[1200], 0);                           // the first publication's length stays
  EXPECT_EQ(static_cast<uint8_t*>(address())[2399], 0x22);   // while the image holds all of it

  publish(longer.data(), 10000);                     // only the image's 9552 bytes are kept
  EXPECT_EQ(static_cast<uint8_t*>(address())[9551], 0x33);

  EXPECT_EQ(copyHeader(4, out.data(), 106, 1), 0xFFFF);
  EXPECT_EQ(copyHeader(4, out.data(), 106, 1), 0xFFFE);
  EXPECT_EQ(copyHeader(-2, out.data(), 106, 0), 0xFFFE);   // refused position, bits still read

  publish(nullptr, 0);
  EXPECT_EQ(address(), nullptr);
  std::fill(out.begin(), out.end(), 0);
  EXPECT_EQ(copyHeader(0, out.data(), 100, 0), 0);
  EXPECT_EQ(out[0], 0);
}

// Announcing a header sends on the message bus from an endpoint of the copy's own; unloading
// the copy closes it, so a program that loads and unloads the library keeps no socket behind.
TEST_F(ExportsFixture, UnloadingAfterAnAnnouncementLeavesNoSendingEndpoint) {
  const std::string senders = "uisend-" + std::to_string(plat::GetCurrentProcessId()) + "-";
  plat::LocalEndpoint receiver = plat::LocalEndpoint::bind(
      "ui-announcements-" + std::to_string(plat::GetCurrentProcessId()));
  ASSERT_TRUE(receiver);
  const size_t before = plat::listEndpoints(senders).size();
  auto publish = bind<uint32_t (*)(const void*, uint32_t)>("set_acq_header");
  std::vector<uint8_t> image(100, 0x44);
  publish(image.data(), 100);
  EXPECT_TRUE(receiver.receive(10000));   // the announcement went out
  EXPECT_EQ(plat::listEndpoints(senders).size(), before + 1);
  publish(nullptr, 0);
  copy.library.close();
  EXPECT_EQ(plat::listEndpoints(senders).size(), before);
}

TEST_F(ExportsFixture, DialogTextSlots) {
  auto setText = bind<void (*)(const char*, uint32_t)>("kx_set_dlg_text");
  auto copyText = bind<uint32_t (*)(char*, uint32_t, uint32_t)>("kx_copy_dlg_text");
  std::string sixty(60, 'c');
  char out[300];
  setText(sixty.c_str(), 0);
  EXPECT_EQ(copyText(out, 0, 40), 40u);
  EXPECT_EQ(std::strlen(out), 39u);
  EXPECT_EQ(copyText(out, 1, 40), 0u);             // empty slot
  EXPECT_EQ(copyText(out, 2, 40), 0u);
  EXPECT_EQ(copyText(nullptr, 0, 40), 0u);
  std::string tooLong(400, 'x');
  setText(tooLong.c_str(), 1);
  EXPECT_EQ(copyText(out, 1, 300), 260u);          // 259 characters and the terminator
  setText(nullptr, 0);
  EXPECT_EQ(copyText(out, 0, 40), 0u);
  setText("ignored", 2);
}

TEST_F(ExportsFixture, ScanListAndParameters) {
  auto listLength = bind<int32_t (*)(uint32_t, uint32_t)>("kx_list_length");
  auto inlist = bind<int32_t (*)(const uint8_t*)>("kx_inlist");
  auto words = bind<uint16_t* (*)()>("getinlst");
  auto length = bind<uint16_t (*)()>("kxgetinplen");
  EXPECT_EQ(listLength(3, 0), 0);
  EXPECT_EQ(listLength(18, 0), KX_LIST_LENGTH_ERROR);
  EXPECT_EQ(length(), 3);

  struct Entry {
    int16_t channel;
    uint8_t flags, range;
    uint16_t expected;
  } entries[] = {
      {2, 0, 0x3, 0xE302},
      {8, 1, 0x5, 0xF008},     // the digital channel keeps no range code
      {300, 1, 0x1, 0xF12C},   // 300 = 0x12C reaches into the high byte
  };
  std::array<uint8_t, 16 * 3> raw{};
  for (size_t i = 0; i < 3; ++i) {
    std::memcpy(&raw[i * 16], &entries[i].channel, 2);
    raw[i * 16 + 2] = entries[i].flags;
    raw[i * 16 + 4] = entries[i].range;
  }
  int16_t averaging = 4;
  std::memcpy(&raw[14], &averaging, 2);
  EXPECT_EQ(inlist(raw.data()), 0);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(words()[i], entries[i].expected) << i;
  EXPECT_EQ(bind<uint32_t (*)()>("getnumavg")(), 5u);
  EXPECT_NE(inlist(nullptr), 0);

  EXPECT_EQ(bind<int32_t (*)(uint32_t)>("kx_burst_rate")(10), KX_DEVICE_NOT_OPENED);
  bind<void (*)(uint8_t, uint32_t)>("SetAcqMethod")(3, 255);
  bind<void (*)(uint8_t, uint32_t)>("SetAcqMethod")(4, 256);   // outside the table
  EXPECT_EQ(bind<uint8_t* (*)()>("GetAcqMethods")()[255], 3);
  EXPECT_EQ(bind<int32_t (*)()>("GetF2VTrig")(), static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(bind<uint32_t (*)(uint32_t, uint32_t, uint32_t)>("kx_msg_enable")(0x10001, 77, 5), 77u);
  EXPECT_EQ(bind<uint32_t (*)()>("gethWndApp")(), 0x10001u);
}

TEST_F(ExportsFixture, CopyBufferFromTheInputRing) {
  auto alloc = bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc");
  auto copyBuffer = bind<int32_t (*)(uint32_t, int16_t*, uint32_t)>("kx_copy_buffer");
  int16_t* ring = alloc(0, 64);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(alloc(0, 64), nullptr);                  // already made
  for (int16_t i = 0; i < 64; ++i) ring[i] = i;
  EXPECT_EQ(bind<uint32_t (*)()>("kx_buffer_size")(), 64u);

  struct Case {
    uint32_t start, count;
    int32_t result;
    std::vector<int16_t> expected;
  } cases[] = {
      {60, 10, 0, {60, 61, 62, 63, 0, 1, 2, 3, 4, 5}},   // wraps round to index 0
      {0, 3, 0, {0, 1, 2}},
      {63, 64, 0, {}},                                   // a whole ring from the last index
      {64, 1, KX_ERROR_CODE_INVALID, {}},                // start beyond the ring
      {0, 65, KX_ERROR_CODE_INVALID, {}},                // more than the ring: refused
  };
  for (const auto& c : cases) {
    std::vector<int16_t> out(80, -1);
    EXPECT_EQ(copyBuffer(c.start, out.data(), c.count), c.result) << c.start << "+" << c.count;
    for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(out[i], c.expected[i]) << i;
    if (c.result != 0) {
      EXPECT_EQ(out[0], -1);                         // nothing copied
    }
  }
  bind<int32_t (*)(uint32_t)>("kx_buffer_free")(0);
  EXPECT_EQ(copyBuffer(0, nullptr, 0), KX_ERROR_CODE_INVALID);   // no ring any more
}

// The largest input buffer, 65536 samples, is recorded as 0xFFFF: copies, the reader cursor and
// kx_buffer_size wrap at 65536 as the scan helper that fills it does.
TEST_F(ExportsFixture, LargestInputBufferWrapsAt65536) {
  auto alloc = bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc");
  auto copyBuffer = bind<int32_t (*)(uint32_t, int16_t*, uint32_t)>("kx_copy_buffer");
  auto putIndex = bind<uint16_t (*)(uint16_t)>("putibficx");
  auto incWrap = bind<void (*)()>("incibfwct");
  auto statusRead = bind<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read");
  auto statusReset = bind<uint32_t (*)()>("kx_status_reset");
  auto info = bind<int32_t (*)(KxInfoRecord*)>("kx_info");
  int16_t* ring = alloc(0, 0);
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(bind<uint32_t (*)()>("kx_buffer_size")(), 65536u);
  KxInfoRecord record{};
  info(&record);
  EXPECT_EQ(record.bufferSize, 0xFFFF) << "the record keeps the 16-bit form";

  putIndex(65530);
  statusReset();
  for (uint32_t k = 0; k < 10; ++k) ring[(65530 + k) % 65536] = static_cast<int16_t>(k + 1);
  putIndex(4);  // the producer went round the end: 65530 ... 65535, 0 ... 3
  incWrap();
  std::vector<int16_t> out(10, 0);
  ASSERT_EQ(copyBuffer(65534, out.data(), 4), 0);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 4), (std::vector<int16_t>{5, 6, 7, 8}));
  ASSERT_EQ(statusRead(out.data(), 0), 10u) << "samples the cursor has to read";
  EXPECT_EQ(statusRead(out.data(), 10), 0u);
  EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  bind<int32_t (*)(uint32_t)>("kx_buffer_free")(0);
}

// True once the thread is asleep in a futex wait: blocked on the ring mutex this test holds.
bool ThreadWaitsOnAFutex(pid_t tid) {
  std::ifstream syscall("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return (syscall >> number) && number == SYS_futex;
}

// A 64-sample input ring that a producer in this test fills under the instance's ring mutex,
// and the reader cursor's exports.
class RingReaderFixture : public ExportsFixture {
 protected:
  static constexpr uint32_t kRingSize = 64;
  void SetUp() override {
    ExportsFixture::SetUp();
    const std::string mutexName = "CirchdMutexRd" + std::to_string(plat::GetCurrentProcessId());
    ringMutex = plat::CreateMutex(mutexName.c_str(), false);
    ASSERT_NE(ringMutex, 0u);
    {
      BlockView block(copy.path);
      ASSERT_TRUE(block);
      std::strcpy(block->circularMutexName, mutexName.c_str());
    }
    putIndex = bind<uint16_t (*)(uint16_t)>("putibficx");
    incWrap = bind<void (*)()>("incibfwct");
    statusRead = bind<uint32_t (*)(int16_t*, uint32_t)>("kx_status_read");
    statusReset = bind<uint32_t (*)()>("kx_status_reset");
    ring = bind<int16_t* (*)(uint32_t, uint32_t)>("kx_buffer_alloc")(0, kRingSize);
    ASSERT_NE(ring, nullptr);
  }
  void TearDown() override {
    bind<int32_t (*)(uint32_t)>("kx_buffer_free")(0);
    if (ringMutex) plat::CloseHandle(ringMutex);
  }
  plat::HANDLE32 ringMutex = 0;
  int16_t* ring = nullptr;
  uint16_t (*putIndex)(uint16_t) = nullptr;
  void (*incWrap)() = nullptr;
  uint32_t (*statusRead)(int16_t*, uint32_t) = nullptr;
  uint32_t (*statusReset)() = nullptr;
};

// A reader that found its samples waits for the ring mutex while the producer goes on storing.
// When the producer has meanwhile written over the first of those samples, the reader is told it
// was lapped; it is never handed the newer samples in their place (which it would then read a
// second time a ring later). A producer that stayed less than a ring ahead costs nothing.
TEST_F(RingReaderFixture, ReaderIsNeverHandedSamplesWrittenOverBeforeItsCopy) {
  constexpr uint32_t kRead = 8;

  struct Case {
    uint32_t movedMeanwhile;   // samples stored between the reader's look and its copy
    bool lapped;
  };
  // The reader stands at sample 0 of its ring with 10 samples there; it reads 8.
  const Case cases[] = {
      {50, false},   // 60 stored in all: the ring still holds samples 0-7
      {55, true},    // 65: sample 0 was written over
      {61, true},    // 71: samples 0-6 were written over, 7 was not
  };
  for (const Case& c : cases) {
    uint32_t produced = 0;
    auto produce = [&](uint32_t count) {
      for (uint32_t k = 0; k < count; ++k, ++produced) {
        ring[produced % kRingSize] = static_cast<int16_t>(produced);
        if ((produced + 1) % kRingSize == 0) incWrap();
      }
      putIndex(static_cast<uint16_t>(produced % kRingSize));
    };
    putIndex(0);
    statusReset();
    produce(10);
    ASSERT_EQ(plat::WaitForSingleObject(ringMutex, plat::INFINITE), plat::WAIT_OBJECT_0);
    std::atomic<pid_t> readerTid{0};
    std::vector<int16_t> got(kRead, -1);
    uint32_t result = 0;
    std::thread reader([&] {
      readerTid = static_cast<pid_t>(syscall(SYS_gettid));
      result = statusRead(got.data(), kRead);
    });
    EXPECT_TRUE(WaitUntil([&] { return readerTid != 0 && ThreadWaitsOnAFutex(readerTid); }));
    produce(c.movedMeanwhile);
    plat::ReleaseMutex(ringMutex);
    reader.join();

    if (c.lapped) {
      EXPECT_EQ(result, 0xFFFFu) << c.movedMeanwhile << " stored meanwhile: values " << got[0] << " ...";
      continue;
    }
    EXPECT_EQ(result, 2u) << "samples still available when the reader looked, less those read";
    for (uint32_t k = 0; k < kRead; ++k) EXPECT_EQ(got[k], static_cast<int16_t>(k)) << k;
    EXPECT_EQ(statusRead(got.data(), 4), 60u - kRead - 4) << "the next read follows on";
    for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(got[k], static_cast<int16_t>(kRead + k)) << k;
  }
}

// A producer stores its wrap counter and its index one after the other while it holds the ring
// mutex. A reader that looks between the two stores sees a position a ring ahead of it: it is
// not told it was lapped for that, however long the producer is held up between them, and reads
// its samples once the position is whole. A read of a whole ring, which only a producer that
// lapped the reader could meet, is refused at once instead of waiting for the lap.
TEST_F(RingReaderFixture, AReaderLookingBetweenTheProducersTwoStoresIsNotToldItWasLapped) {
  putIndex(60);
  statusReset();  // the reader stands at index 60 of wrap 0

  // The producer stores samples 60 ... 69 over the ring's end and is held up after counting the
  // wrap, before it stores the index.
  ASSERT_EQ(plat::WaitForSingleObject(ringMutex, plat::INFINITE), plat::WAIT_OBJECT_0);
  for (uint32_t k = 60; k < 70; ++k) ring[k % kRingSize] = static_cast<int16_t>(k);
  incWrap();
  std::atomic<pid_t> readerTid{0};
  std::atomic<bool> done{false};
  std::vector<int16_t> got(8, -1);
  uint32_t result = 0;
  std::thread reader([&] {
    readerTid = static_cast<pid_t>(syscall(SYS_gettid));
    result = statusRead(got.data(), 8);
    done = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return done || (readerTid != 0 && ThreadWaitsOnAFutex(readerTid)); }));
  putIndex(70 % kRingSize);
  plat::ReleaseMutex(ringMutex);
  reader.join();
  EXPECT_EQ(result, 2u) << "10 samples were there, 8 of them read";
  EXPECT_EQ(got, (std::vector<int16_t>{60, 61, 62, 63, 64, 65, 66, 67}));

  done = false;
  std::thread wholeRing([&] {
    std::vector<int16_t> all(kRingSize);
    result = statusRead(all.data(), kRingSize);
    done = true;
  });
  const bool answered = WaitUntil([&] { return done.load(); }, std::chrono::seconds(5));
  EXPECT_TRUE(answered) << "a read of a whole ring waits for a lap";
  if (!answered) {  // lap the reader so that the read ends
    for (uint32_t k = 0; k < kRingSize; ++k) incWrap();
  }
  wholeRing.join();
  EXPECT_EQ(result, 0xFFFFu);
}

TEST_F(ExportsFixture, HandshakeReleasesReportFailure) {
  // Objects exist after the launcher even when the helper cannot be started.
  auto exec = bind<plat::DWORD (*)(const char*, const char*, const char*)>("ExecKXCmpr32");
  std::string code = "Exp" + std::to_string(plat::GetCurrentProcessId());
  EXPECT_NE(exec("", ("S1" + code).c_str(), ("S2" + code).c_str()), 0u);   // no KXCMP107 anywhere
  auto release = bind<plat::BOOL (*)()>("ReleaseKXCmprSem1");
  EXPECT_EQ(release(), plat::TRUE);
  EXPECT_EQ(release(), plat::FALSE);                // maximum 1
  EXPECT_EQ(bind<plat::DWORD (*)()>("WaitForKXCmprSem1")(), plat::WAIT_OBJECT_0);
  // The ring mutex released by a thread that does not own it (here: none exists yet).
  EXPECT_EQ(bind<plat::BOOL (*)()>("ReleaseCirchdMutex@0")(), plat::FALSE);
  EXPECT_NE(bind<plat::DWORD (*)()>("WaitForCirchdMutex@0")(), plat::WAIT_OBJECT_0);
  // The launcher's objects go with the last process that holds them: unloading the copy drops
  // this process's handles, as its end would.
  copy.library.close();
  for (const std::string& name : {"S1" + code, "S2" + code}) {
    EXPECT_EQ(plat::OpenSemaphore(name.c_str()), 0u) << name << " outlived the library";
  }
}

TEST_F(ExportsFixture, DiskBufferViewOfThisProcess) {
  auto attach = bind<int16_t* (*)()>("gdbfad");
  auto detach = bind<plat::BOOL (*)()>("fdbfad");
  // No acquisition: nothing to map, a result callers read as "not mapped".
  EXPECT_LT(reinterpret_cast<uintptr_t>(attach()), 0x10000u);
  EXPECT_EQ(detach(), plat::FALSE);

  auto disk = plat::SharedMapping::create("kxDskBuf107", DISK_BUFFER_BYTES);
  ASSERT_TRUE(disk);
  auto* ring = reinterpret_cast<int16_t*>(static_cast<uint8_t*>(disk.data()) + DISK_HEADER_BYTES);
  ring[0] = 1234;
  ring[1] = -5;
  int16_t* view = attach();
  ASSERT_GE(reinterpret_cast<uintptr_t>(view), 0x10000u);
  EXPECT_EQ(view[0], 1234);                          // the first sample after the control block
  EXPECT_EQ(view[1], -5);
  ring[2] = 77;
  EXPECT_EQ(view[2], 77);                            // the same memory, not a copy
  EXPECT_LT(reinterpret_cast<uintptr_t>(attach()), 0x10000u);   // already attached
  EXPECT_EQ(detach(), plat::TRUE);
  EXPECT_EQ(detach(), plat::FALSE);
}

TEST_F(ExportsFixture, DiskWriterLaunchLeavesItsMutexOwnedByTheCaller) {
  CopyBuilt("fake_helper", dir.path(), "KVRDK107");
  const kxtest::EnvironmentGuard environment{"KX_SYSTEM_DIR"};
  setenv("KX_SYSTEM_DIR", dir.path().c_str(), 1);
  // Names of this run's own: the stand-in writer of an earlier run may still hold its objects,
  // and an existing mutex is opened, not owned.
  std::string semaphoreName = kxtest::uniqueName("KivrelSemT"), mutexName = kxtest::uniqueName("KivrelMutexT");
  std::string report = dir.file("writer.report");
  auto exec = bind<plat::DWORD (*)(const char*, const char*, const char*)>("ExecKvrDsk32@12");
  plat::DWORD started = exec(report.c_str(), semaphoreName.c_str(), mutexName.c_str());
  ASSERT_EQ(started, 0u);
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(report).rfind("pid ", 0) == 0; }));
  std::string pidLine = ReadFile(report);
  EXPECT_EQ(bind<int32_t (*)(uint32_t)>("GetDevProcess")(3), std::stoi(pidLine.substr(4)));

  // The request semaphore starts empty and holds at most one request.
  auto releaseSem = bind<plat::BOOL (*)()>("ReleaseKivrelSem@0");
  EXPECT_EQ(releaseSem(), plat::TRUE);
  EXPECT_EQ(releaseSem(), plat::FALSE);
  EXPECT_EQ(bind<plat::DWORD (*)()>("WaitForKivrelSem@0")(), plat::WAIT_OBJECT_0);

  // The mutex belongs to the calling thread from the start: the writer (here another thread)
  // gets it only once the caller lets it go.
  plat::HANDLE32 writerView = plat::OpenMutex(mutexName.c_str());
  ASSERT_NE(writerView, 0u);
  plat::DWORD whileOwned = 0, afterRelease = 0;
  std::thread([&] { whileOwned = plat::WaitForSingleObject(writerView, 0); }).join();
  EXPECT_EQ(whileOwned, plat::WAIT_TIMEOUT);
  auto releaseMutex = bind<plat::BOOL (*)()>("ReleaseKivrelMutex@0");
  EXPECT_EQ(releaseMutex(), plat::TRUE);
  EXPECT_EQ(releaseMutex(), plat::FALSE);            // owned once, released once
  std::thread([&] {
    afterRelease = plat::WaitForSingleObject(writerView, 30000);
    if (afterRelease == plat::WAIT_OBJECT_0) plat::ReleaseMutex(writerView);
  }).join();
  EXPECT_EQ(afterRelease, plat::WAIT_OBJECT_0);
  plat::CloseHandle(writerView);
  WriteFile(report + ".quit", "");                    // the stand-in writer ends
}

}  // namespace
}  // namespace kx::drv::test
