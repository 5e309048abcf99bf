// The compressor as a process: started through the driver's ExecKXCmpr32 beside the real serial
// acquisition server, which feeds the disk buffer from the simulated instrument. The test acts
// as the acquisition program: it hands the screen buffer over on KXCmprSem1, sees columns come,
// withdraws the buffer and gets the answer on KXCmprSem2, then lets the disk buffer go and sees
// the compressor end, with no mapping left behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/screen_buffer.h"
#include "helpers/compressor/handover_loop.h"
#include "platform/file.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/sync_objects.h"

namespace kx::testing {
namespace {

constexpr std::uint32_t kLong = 30000;
constexpr std::uint16_t kRingColumns = 30;

std::string Bin(const std::string& name) {
  const char* bin = std::getenv("KX_BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

int RunToExit(const std::vector<std::string>& argv) {
  plat::SpawnOptions options;
  options.detached = false;
  auto p = plat::SpawnProcess(argv, options);
  if (!p) return -1;
  plat::WaitForProcess(*p, kLong);
  return static_cast<int>(plat::GetExitCodeProcess(*p));
}

TEST(CompressorProcess, ExitCodesOfTheCommandLine) {
  EXPECT_EQ(RunToExit({Bin("KXCMP100")}), cmpr::kExitCommandLine);
  EXPECT_EQ(RunToExit({Bin("KXCMP100"), "a", "b"}), cmpr::kExitCommandLine);
  EXPECT_EQ(RunToExit({Bin("KXCMP100"), "/x/K.so"}), cmpr::kExitNoInstance);
  // An instance whose launcher never made the hand-shake semaphores (test processes use
  // upper-case codes).
  EXPECT_EQ(RunToExit({Bin("KXCMP100"), "/x/KXq9zNT.so"}), cmpr::kExitNoHandshake);
}

class CompressorAtWork : public ::testing::Test {
 protected:
  void SetUp() override {
    SessionSetup setup = SessionSetup::family(':', 38400);
    setup.scanRate = 2000;
    ASSERT_EQ(session.begin(setup), "");
    acq = &session.acq();
    code = acq->instance().code;
    ASSERT_TRUE(plat::CopyFile(Bin("KXCMP100"), acq->instance().folder + "KXCMP" +
                               std::string(code.text()), false));
    AcquisitionControlBlock& cb = acq->cb();
    cb.screenRingColumns = kRingColumns;
    cb.compressionCode = 3;  // four scans a column
    screen = plat::SharedMapping::create(objectName(kScreenBufferName, code),
                                         ScreenBufferBytes(kRingColumns, cb.scanChannels));
    ASSERT_TRUE(screen);

    auto exec = reinterpret_cast<plat::DWORD (*)(const char*, const char*, const char*)>(
        acq->driver().GetProcAddress("ExecKXCmpr32"));
    ASSERT_NE(exec, nullptr);
    const std::string sem1 = objectName(kCmprSem1Name, code), sem2 = objectName(kCmprSem2Name, code);
    ASSERT_EQ(exec(acq->instance().libraryPath.c_str(), sem1.c_str(), sem2.c_str()), 0u);
    const auto started = plat::ProcessRefFromPid(acq->processSlot(2));
    ASSERT_TRUE(started) << "recorded in process-table slot 2";
    compressor = *started;
    cmprSem1 = plat::OpenSemaphore(sem1.c_str());
    cmprSem2 = plat::OpenSemaphore(sem2.c_str());
    ASSERT_NE(cmprSem1, 0u);
    ASSERT_NE(cmprSem2, 0u);
  }
  void TearDown() override {
    for (plat::HANDLE32 h : {cmprSem1, cmprSem2}) {
      if (h) plat::CloseHandle(h);
    }
    if (compressor.pid > 0 && plat::IsProcessAlive(compressor)) {
      plat::TerminateProcessChecked(compressor);
      plat::WaitForProcess(compressor, kLong);
    }
  }
  // Hands the screen buffer over, starts the scan and waits for columns; then withdraws it.
  void RunAndWithdraw() {
    AcquisitionControlBlock& cb = acq->cb();
    cb.screenBufferHandle = static_cast<std::uint16_t>(screen.handle());
    ASSERT_TRUE(plat::ReleaseSemaphore(cmprSem1, 1, nullptr));
    ASSERT_TRUE(acq->start());
    // The server starts with the display suspended; the program's first paint resumes it.
    ASSERT_TRUE(WaitUntil(kLong, [&] { return cb.controlFlags & ControlFlag::displaySuspended; }));
    atomicControlFlags(cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::displaySuspended));
    atomicControlFlags(cb).fetch_or(ControlFlag::displayRestart);
    ASSERT_TRUE(WaitUntil(kLong, [&] { return atomicColumnsProduced(cb).load() >= 2 * kRingColumns; }))
        << "columns " << cb.columnsProduced << ", writeIndex " << cb.writeIndex << ", channels "
        << cb.scanChannels << ", compressor running " << plat::IsProcessAlive(compressor)
        << " exit " << plat::GetExitCodeProcess(compressor);
    // The program waits for its restart request to be taken; while scans are stored only the
    // compressor takes it.
    EXPECT_TRUE(WaitUntil(kLong, [&] { return (atomicControlFlags(cb).load() & ControlFlag::displayRestart) == 0; }))
        << "the restart request is still set";
    ScreenCell cell;
    std::memcpy(&cell, static_cast<const std::uint8_t*>(screen.data()) +
                           ScreenCellOffset(1, 0, kRingColumns, cb.scanChannels), sizeof cell);
    EXPECT_LE(cell.minimum, cell.maximum);

    cb.screenBufferHandle = 0;
    EXPECT_EQ(plat::WaitForSingleObject(cmprSem2, kLong), plat::WAIT_OBJECT_0)
        << "the compressor let go of the screen buffer";
    const std::uint32_t afterAnswer = atomicColumnsProduced(cb).load();
    screen.close();
    EXPECT_FALSE(plat::SharedMapping::openExisting(objectName(kScreenBufferName, code)))
        << "no holder left";
    EXPECT_EQ(atomicColumnsProduced(cb).load(), afterAnswer) << "no column after the answer";
    EXPECT_TRUE(plat::IsProcessAlive(compressor)) << "it waits for the next hand-over";
  }
  // The server quits and the disk buffer goes.
  void EndAcquisition() {
    EXPECT_TRUE(session.end());
    acq->releaseDiskBuffer();
  }
  void ExpectEndedCleanly() {
    ASSERT_EQ(plat::WaitForProcess(compressor, kLong), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(compressor), static_cast<plat::DWORD>(cmpr::kExitEnded));
    EXPECT_FALSE(plat::SharedMapping::openExisting(objectName(kDiskBufferName, code)));
    EXPECT_FALSE(plat::SharedMapping::openExisting(objectName(kScreenBufferName, code)));
  }

  ServerSession session{SessionPort(3)};
  AcquisitionDouble* acq = nullptr;
  InstanceCode code;
  plat::SharedMapping screen;
  plat::ProcessRef compressor;
  plat::HANDLE32 cmprSem1 = 0, cmprSem2 = 0;
};

TEST_F(CompressorAtWork, EndsWhenWokenAfterTheDiskBufferWent) {
  RunAndWithdraw();
  EndAcquisition();
  ASSERT_TRUE(plat::ReleaseSemaphore(cmprSem1, 1, nullptr));  // the program's last release
  ExpectEndedCleanly();
}

TEST_F(CompressorAtWork, EndsOnItsOwnOnceTheDiskBufferIsGone) {
  RunAndWithdraw();
  EndAcquisition();
  ExpectEndedCleanly();
}

}  // namespace
}  // namespace kx::testing
