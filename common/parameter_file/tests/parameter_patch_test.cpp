// The parameter file's writers under concurrency: every program writes through
// writeParameterPatches, which takes the file's advisory lock around its check and writes.
#include "common/parameter_file/parameter_patch.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/tests/support/child_process.h"

namespace kx {
namespace {

// Checks that concurrent writers to one parameter file neither lose bytes nor get past its lock.
// The first test starts the write-bytes role twice as child processes and compares the finished
// file with the sequence each child had to write. The second holds the lock through its own file
// handle, watches a writer thread block on it, then releases it and checks the byte. Both start
// from a zero-filled file in their own temporary folder.
constexpr std::uint32_t kFileBytes = 2048;
// The last write of the odd writer lands at 101 + 2 x 199 = 499, well inside the file. The values
// run from 1 to 200 and are never 0, so a lost write shows up as the zero fill.
constexpr int kWritesPerWriter = 200;

// Writes value 1 + (i % 250) at offset first + 2 i for i < kWritesPerWriter, one patch per call,
// as the programs write their single remembered bytes.
int writeEveryOtherByte(const std::vector<std::string>& args) {
  const std::string& path = args.at(0);
  const std::uint32_t first = static_cast<std::uint32_t>(std::atoi(args.at(1).c_str()));
  for (int i = 0; i < kWritesPerWriter; ++i) {
    const std::uint8_t value = static_cast<std::uint8_t>(1 + i % 250);
    // The first refused write ends the role with 1, which the test sees as a nonzero exit code.
    if (writeParameterPatches(path, {{first + 2u * i, {value}}}) != ParameterFileError::none) return 1;
  }
  return 0;
}

// The initializer runs during static initialization, ahead of the test bodies.
const bool kRoles = kxtest::runChildRoleIfRequested({{"write-bytes", writeEveryOtherByte}});

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void freshFile(const std::string& path) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // a writer opens it.
  std::ofstream(path, std::ios::binary) << std::string(kFileBytes, '\0');
}

TEST(ParameterPatchLock, TwoProcessesWritingBytesAtOnceLoseNoWrite) {
  (void)kRoles;
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  freshFile(path);
  // The writers interleave their bytes (even and odd offsets), so each one's writes land between
  // the other's.
  const plat::ProcessRef even = kxtest::startChild("write-bytes", {path, "100"});
  const plat::ProcessRef odd = kxtest::startChild("write-bytes", {path, "101"});
  // Both children are started before either is waited for, so that they overlap; both must have
  // ended before the file is read.
  plat::WaitForProcess(even, plat::INFINITE);
  plat::WaitForProcess(odd, plat::INFINITE);
  EXPECT_EQ(plat::GetExitCodeProcess(even), 0u) << "a writer was refused the file";
  EXPECT_EQ(plat::GetExitCodeProcess(odd), 0u) << "a writer was refused the file";
  const std::vector<std::uint8_t> bytes = readAll(path);
  ASSERT_EQ(bytes.size(), kFileBytes);
  for (int i = 0; i < kWritesPerWriter; ++i) {
    const std::uint8_t value = static_cast<std::uint8_t>(1 + i % 250);
    EXPECT_EQ(bytes[100 + 2 * i], value) << "even writer, write " << i;
    EXPECT_EQ(bytes[101 + 2 * i], value) << "odd writer, write " << i;
  }
}

TEST(ParameterPatchLock, AWriterWaitsWhileAnotherHoldsTheLock) {
  kxtest::TempFolder folder;
  const std::string path = folder / "DIZERARO.BIN";
  freshFile(path);
  // Shared read and write access lets the writer open the file too, so that what stops it is the
  // lock.
  plat::File holder = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                                       plat::FileDisposition::OpenExisting);
  ASSERT_TRUE(holder.lock());
  int writerThread = 0;
  std::atomic<bool> started{false};
  // Starts at a value other than none, so the last check passes only when the writer has stored a
  // result.
  ParameterFileError result = ParameterFileError::sizeUnknown;
  std::thread writer([&] {
    writerThread = kxtest::currentThreadId();
    // Set after writerThread: once the loop below sees true, the plain int can be read without a
    // race.
    started = true;
    result = writeParameterPatches(path, {{950, {0x5A}}});
  });
  while (!started) std::this_thread::yield();
  const bool waits = kxtest::waitUntilSleepingIn(plat::GetCurrentProcessId(), writerThread,
                                                 [](const std::vector<std::uint64_t>& call) {
                                                   return !call.empty() && call[0] == SYS_flock;
                                                 });
  EXPECT_TRUE(waits) << "the writer did not wait for the lock";
  EXPECT_EQ(readAll(path)[950], 0) << "written while another held the lock";
  // Must come before the join, since the writer cannot finish while the lock is held.
  ASSERT_TRUE(holder.unlock());
  writer.join();
  EXPECT_EQ(result, ParameterFileError::none);
  EXPECT_EQ(readAll(path)[950], 0x5A);
}

}  // namespace
}  // namespace kx
