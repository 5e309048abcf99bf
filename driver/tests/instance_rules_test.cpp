// Rules of a driver instance that need no second process: the instance code and TEMP detection
// from the library's path, processor pinning, helper names, attach bookkeeping, block defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "driver/core/attach_bookkeeping.h"
#include "driver/core/driver_process.h"
#include "driver/core/helper_launch.h"
#include "driver/core/processor_pinning.h"

namespace kx::drv {
namespace {

// A library counts as loaded from TEMP only when its own folder is the TEMP folder, so /tmp/sub
// does not qualify. The TEMP argument works with or without its trailing slash, as the two
// KX101NT.so rows show.
TEST(InstancePaths, CodeAndTempFolderFromTheLibraryPath) {
  struct Case {
    const char* path;
    const char* temp;
    const char* code;
    bool fromTemp;
  } cases[] = {
      {"/opt/kx/KX107NT.so", "/tmp", "107", false},
      {"/tmp/KX101NT.so", "/tmp/", "101", true},
      {"/tmp/KX101NT.so", "/tmp", "101", true},
      {"/tmp/sub/KX640NT.so", "/tmp", "640", false},
      {"/home/u/KX1", "/tmp", "100", false},   // short name: missing characters read as '0'
  };
  for (const auto& c : cases) {
    auto paths = DeriveInstancePaths(c.path, c.temp);
    EXPECT_STREQ(paths.instanceCode, c.code) << c.path;
    EXPECT_EQ(paths.loadedFromTemp, c.fromTemp) << c.path;
    // The folder comes back ending in a slash even when "/tmp" went in, so a file name can be
    // appended to it directly.
    EXPECT_EQ(paths.tempFolder.back(), '/');
    // Plain joining must give the path back, so moduleFolder keeps its trailing slash too.
    EXPECT_EQ(paths.moduleFolder + paths.moduleFileName, c.path);
  }
}

// The result is a mask with a single bit set, not a processor number. Only the last two digits of
// the code count: the whole of 115 would give 115 mod 8 = 3 and mask 0x08, while 15 mod 8 = 7
// gives 0x80.
TEST(ProcessorPinning, InstanceDigitsChooseOneOfTheAllowedProcessors) {
  struct Case {
    const char* code;
    uint32_t processMask;
    uint32_t expected;
  } cases[] = {
      {"107", 0x1, 0x1},          // one processor: always it
      {"107", 0x0, 0x1},          // no mask read: processor 0
      {"107", 0x7, 0x2},          // 3 processors: 7 mod 3 = 1 -> second
      {"102", 0x7, 0x4},          // 2 mod 3 = 2 -> third
      {"103", 0x7, 0x1},          // 3 mod 3 = 0
      {"107", 0xFF, 0x80},        // 8 processors: 7
      {"115", 0xFF, 0x80},        // 15 mod 8 = 7
      {"100", 0xFF, 0x01},
      {"641", 0xFF, 0x02},        // 41 mod 8 = 1
      {"107", 0b10110, 0b00100},  // allowed 1, 2, 4: 7 mod 3 = 1 -> processor 2
      {"1AB", 0xFF, 0x01},        // letters count as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChooseInstanceMask(c.code, c.processMask), c.expected)
        << c.code << " mask " << c.processMask;
  }
}

TEST(HelperNames, InstanceCodeReplacesTheTemplateDigits) {
  EXPECT_EQ(PatchedHelperName(kCompressorTemplate, "101"), "KXCMP101.EXE");
  EXPECT_EQ(PatchedHelperName(kDiskWriterTemplate, "107"), "KVRDK107.EXE");
  EXPECT_EQ(PatchedHelperName(kServerTemplate, "102"), "KXCOM102.EXE");
  EXPECT_EQ(PatchedHelperName(kTcpScanHelperTemplate, "640"), "KXSCN640.EXE");
}

// /opt/kx is not the TEMP folder, so the patched name comes back bare, with no folder in front.
TEST(HelperNames, NotFromTempTheProgramIsLookedUpByItsName) {
  InstancePaths paths = DeriveInstancePaths("/opt/kx/KX107NT.so", "/tmp");
  EXPECT_EQ(PrepareHelperProgram(paths, kCompressorTemplate), "KXCMP107.EXE");
}

// Each test gets a new block in ordinary process memory, initialised for instance 107, so slots
// and counts changed by one test never reach the next.
class BlockFixture : public ::testing::Test {
 protected:
  void SetUp() override { InitialiseBlock(*block, "107"); }
  std::unique_ptr<SharedDriverBlock> block = std::make_unique<SharedDriverBlock>();
};

TEST_F(BlockFixture, InitialValuesCarryTheInstanceCode) {
  EXPECT_STREQ(block->diskBufferName, "kxDskBuf107");
  EXPECT_STREQ(block->inputBufferName, "kxInpBuf107");
  EXPECT_STREQ(block->outputBufferName, "kxOutBuf107");
  // The code follows the semaphore's own digit: "KXDevSem1" and "107" make "KXDevSem1107".
  EXPECT_STREQ(block->devSem1Name, "KXDevSem1107");
  EXPECT_STREQ(block->devSem2Name, "KXDevSem2107");
  EXPECT_STREQ(block->circularMutexTemplate, "CirchdMutex107");
  // -1 marks a slot that names no process.
  for (int32_t pid : block->processIds) EXPECT_EQ(pid, -1);
  EXPECT_EQ(block->helperAffinityMask, 1u);
  // As a signed 32-bit value this is -2147483648, the lowest one; the cast keeps the comparison
  // between signed values.
  EXPECT_EQ(block->F2VTrig, static_cast<int32_t>(0x80000000u));
  EXPECT_EQ(block->boardCapabilities, 0x0909);
  EXPECT_EQ(block->openingHandle, -1);
  EXPECT_EQ(block->sdkVersion, 0x364);
}

TEST_F(BlockFixture, FirstAttacherTakesSlotZeroAndTheLastDetachClearsOnlyIt) {
  auto self = plat::CurrentProcess();
  // The caller passes the count that includes the new process; a count of 1 is what makes it the
  // owner of slot 0.
  RecordAttach(*block, 1, self);
  EXPECT_EQ(block->processIds[0], self.pid);
  EXPECT_EQ(block->attachCount, 1);

  RecordAttach(*block, 2, plat::ProcessRef{self.pid + 1, 5});   // a later attacher
  EXPECT_EQ(block->processIds[0], self.pid);
  EXPECT_EQ(block->attachCount, 2);

  // Slots 1 to 3 get the markers 1001 to 1003, so the last loop can tell that neither detach
  // touched them.
  for (uint32_t slot = 1; slot < 4; ++slot) block->processIds[slot] = 1000 + static_cast<int32_t>(slot);
  // For a detach the argument is the count before leaving: 2 leaves 1 and keeps slot 0, 1 leaves 0
  // and clears it.
  RecordDetach(*block, 2);
  EXPECT_EQ(block->processIds[0], self.pid);
  EXPECT_EQ(block->attachCount, 1);
  RecordDetach(*block, 1);
  EXPECT_EQ(block->processIds[0], -1);
  EXPECT_EQ(block->attachCount, 0);
  for (uint32_t slot = 1; slot < 4; ++slot) EXPECT_EQ(block->processIds[slot], 1000 + static_cast<int32_t>(slot));
}

TEST_F(BlockFixture, ASlotNamesItsProcessOnlyWhileThatProcessRuns) {
  auto self = plat::CurrentProcess();
  // Recorded by pid alone, the running process still passes the start time check that turns slot 2
  // down below.
  RecordProcess(*block, 1, self.pid);
  EXPECT_EQ(LiveProcessInSlot(*block, 1), self.pid);

  // The same id recorded with another start time: a process that ended and whose id was reused.
  RecordProcess(*block, 2, plat::ProcessRef{self.pid, self.startTime + 1});
  EXPECT_EQ(LiveProcessInSlot(*block, 2), -1);
  EXPECT_EQ(block->processIds[2], self.pid);   // the table itself keeps the value

  // The valid slots are 0 to 3; reading past them yields -1, the same answer as for a slot with no
  // live process.
  EXPECT_EQ(LiveProcessInSlot(*block, 4), -1);
  RecordProcess(*block, 4, self.pid);          // outside the table: nothing happens
  // Slot 3 was never filled, so -1 here also shows that the write to index 4 was not redirected
  // into the last slot.
  EXPECT_EQ(LiveProcessInSlot(*block, 3), -1);
}

}  // namespace
}  // namespace kx::drv
