// Ending the recording's file while the disk writer has been given its go but has not had its
// turn at its mutex yet: the writer holds the file open and waits for the mutex, so the program
// that took the mutex first could never close the file (every Close failed and the program could
// not end). The program lets the writer have its turn and takes the mutex back after it. It asks
// the writer (the control block's writerFileOpen), so a reader of the file does not count.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/status_rig.h"
#include "common/control_block.h"
#include "common/object_names.h"
#include "platform/file.h"
#include "platform/sync_objects.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"

namespace kx::acq {
namespace {

constexpr plat::DWORD kWriterPatienceMs = 10000;

TEST(WriterTurn, EndingTheFileLetsAWriterWaitingForItsTurnEndFirst) {
  test::StatusRig p;
  ASSERT_TRUE(p.created);
  kxtest::TempFolder folder;
  const std::string path = folder / "RUN1.KVR";
  {
    plat::File create = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                         plat::FileDisposition::CreateAlways);
    ASSERT_TRUE(create);
  }
  ASSERT_TRUE(setRecordingPath(p.cb(), path));
  const plat::HANDLE32 mutex = plat::CreateMutex(p.s.objectName(kKivrelMutexName).c_str(), false);
  ASSERT_NE(mutex, 0u);
  p.s.diskWriterStarted = true;  // a writer without a process slot to ask counts as alive
  p.s.writerMutexHeld = false;   // the writer was given its go
  p.cb().fileBytesLeft = 5000;

  // The writer holds the file from its answer on. It waits for its turn once the program asks for
  // the end of the file, and gives the program a head start to take the mutex first (the order
  // that used to jam; the other order passes either way). Its turn ends the file at once
  // (fileBytesLeft is 0) and gives the mutex back.
  plat::File held = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(held);
  atomicWriterFileOpen(p.cb()).store(1);  // as the writer says while it holds the file
  std::atomic<bool> hadItsTurn{false};
  std::thread writer([&] {
    const std::uint64_t start = plat::GetTickCount64();
    while (p.cb().fileBytesLeft != 0 && plat::GetTickCount64() - start < kWriterPatienceMs) plat::Sleep(1);
    plat::Sleep(50);
    if (plat::WaitForSingleObject(mutex, kWriterPatienceMs) != plat::WAIT_OBJECT_0) return;
    held.close();
    atomicWriterFileOpen(p.cb()).store(0);
    hadItsTurn = true;
    plat::ReleaseMutex(mutex);
  });

  HoldKivrelMutex(p.s);
  writer.join();
  EXPECT_TRUE(hadItsTurn) << "the writer never got its turn";
  EXPECT_TRUE(p.s.writerMutexHeld);
  const plat::File closing = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                              plat::FileDisposition::OpenExisting);
  EXPECT_TRUE(closing) << "the program can open the file to close it";
  plat::DWORD elsewhere = 0;
  std::thread([&] { elsewhere = plat::WaitForSingleObject(mutex, 0); }).join();
  EXPECT_EQ(elsewhere, plat::WAIT_TIMEOUT) << "the program holds the mutex again";
  EXPECT_TRUE(p.rig.texts().empty()) << "nothing was reported";
  plat::ReleaseMutex(mutex);
  plat::CloseHandle(mutex);
}

}  // namespace
}  // namespace kx::acq
