// The screen buffer: its layout as the compressor program fills it, indexing with the sizes it
// was created with, and its withdrawal from a compressor: the compressor lets it go and the
// buffer is gone from the runtime folder; a stand-in that does not answer makes the withdrawal
// fail in bounded time with a message.
#include "acquisition/buffers/acquisition_buffers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>

#include "acquisition/messages/program_exception.h"
#include "acquisition/tests/support/program_rig.h"
#include "platform/folders.h"
#include "platform/tests/support/child_process.h"
#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

namespace fs = std::filesystem;
using test::HandshakeObjects;
using test::MessageRig;
using test::ProcessInstanceCode;

constexpr std::uint32_t kShortMs = 400;
constexpr std::int16_t kMarkMaximum = 111, kMarkMinimum = -111;
// A scan with flag bits in two of its samples (event mark, gap).
constexpr std::int16_t kMark[3] = {111, -110, 4};

ScreenCell Cell(std::int16_t sample) {
  ScreenCell c;
  c.maximum = c.minimum = sample;
  return c;
}

// Runs `feed` every few milliseconds until `done` holds (bounded).
bool FeedUntil(const std::function<void()>& feed, const std::function<bool()>& done) {
  const std::uint64_t end = plat::GetTickCount64() + 30000;
  while (!done()) {
    if (plat::GetTickCount64() >= end) return false;
    feed();
    plat::Sleep(2);
  }
  return true;
}

InstanceCode CodeArg(const std::string& text) { return *InstanceCode::fromText(text); }

// The compressor's side: takes the screen buffer when let go, writes a mark into the cell of
// slot 0 in ring column 1, and lets go of it when screenBufferHandle becomes 0.
int AnsweringCompressor(const std::vector<std::string>& args) {
  const InstanceCode code = CodeArg(args[0]);
  const auto channels = static_cast<std::uint32_t>(std::stoul(args[1]));
  const plat::HANDLE32 sem1 = plat::OpenSemaphore(objectName(kCmprSem1Name, code).c_str());
  const plat::HANDLE32 sem2 = plat::OpenSemaphore(objectName(kCmprSem2Name, code).c_str());
  if (plat::WaitForSingleObject(sem1, 30000) != plat::WAIT_OBJECT_0) return 2;
  auto disk = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
  auto screen = plat::SharedMapping::openExisting(objectName(kScreenBufferName, code));
  if (!disk || !screen) return 3;
  const std::int16_t cell[2] = {kMarkMaximum, kMarkMinimum};
  std::memcpy(static_cast<std::uint8_t*>(screen.data()) + 4 * (1 * channels + 0), cell, 4);
  kxtest::writeFile(args[2]);
  AcquisitionControlBlock& cb = *controlBlockOf(disk.data());
  const std::uint64_t end = plat::GetTickCount64() + 30000;
  while (cb.screenBufferHandle != 0 && plat::GetTickCount64() < end) plat::Sleep(5);
  screen.close();
  plat::ReleaseSemaphore(sem2, 1, nullptr);
  return 0;
}

// A compressor that holds the buffer and never answers.
int SilentCompressor(const std::vector<std::string>& args) {
  auto screen = plat::SharedMapping::openExisting(objectName(kScreenBufferName, CodeArg(args[0])));
  if (!screen) return 3;
  kxtest::writeFile(args[1]);
  plat::Sleep(60000);
  return 0;
}

const bool kRoles = kxtest::runChildRoleIfRequested(
    {{"answering-compressor", AnsweringCompressor}, {"silent-compressor", SilentCompressor}});

// Files of the mappings named `name` in the runtime folder.
int MappingFiles(const std::string& name) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(plat::RuntimeFolder())) {
    if (entry.path().filename().string().rfind(name + ".", 0) == 0) ++count;
  }
  return count;
}

struct CloseCalls {
  static inline int count = 0;
  static std::int32_t Close() { return ++count, 0; }
};

class ScreenBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device.instanceCode = code;
    device.isEthernet = true;
    device.letters = ClassifyDeviceLetter('G');
    handshake.timeouts().compressorAnswerMs = kShortMs;
    driver.kx_close = &CloseCalls::Close;
    DiskBufferSettings s;
    s.screenWidth = 4;
    ASSERT_EQ(buffers.createDiskBuffer(s), 0);
  }
  BufferEnvironment environment() {
    BufferEnvironment env;
    env.device = &device;
    env.handshake = &handshake;
    env.driver = &driver;
    env.compressorAlive = [this] { return !child || plat::IsProcessAlive(*child); };
    return env;
  }
  void TearDown() override {
    if (child && plat::IsProcessAlive(*child)) kxtest::killAndReap(*child);
  }
  plat::ProcessRef startChild(const std::string& role, std::vector<std::string> args) {
    child = kxtest::startChild(role, args);
    return *child;
  }
  // The compressor program for this test's instance code (it takes the code from the library
  // name it is given and opens the instance's objects by name).
  plat::ProcessRef startCompressor() {
    const char* bin = std::getenv("KX_BIN_DIR");
    child = plat::SpawnProcess({std::string(bin ? bin : ".") + "/KXCMP100",
                                "/nonexistent/KX" + std::string(code.text()) + "NT.so"},
                               kxtest::attachedChild());
    return child.value_or(plat::ProcessRef{});
  }
  // Stores one scan at writeIndex as the producer does.
  void produceScan(const std::vector<std::int16_t>& scan) {
    AcquisitionControlBlock& cb = *buffers.controlBlock();
    std::uint16_t index = atomicWriteIndex(cb).load();
    for (std::int16_t sample : scan) {
      buffers.ring()[index] = sample;
      if (++index == cb.ringSamples) index = 0, atomicWrapCount(cb).fetch_add(1);
    }
    atomicWriteIndex(cb).store(index);
  }

  MessageRig messages;
  kxtest::TempFolder folder;
  InstanceCode code = ProcessInstanceCode();
  std::string screenName = objectName(kScreenBufferName, code);
  DeviceState device;
  DriverExports driver;
  Handshake handshake{code};
  std::optional<HandshakeObjects> objects{std::in_place, code};
  std::optional<plat::ProcessRef> child;
  AcquisitionBuffers buffers{environment()};
};

TEST_F(ScreenBufferTest, HandedOverFilledByTheCompressorReadWithItsOwnSizesWithdrawnAndGone) {
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  AcquisitionControlBlock& cb = *buffers.controlBlock();
  ScreenBuffer& screen = buffers.screenBuffer();
  EXPECT_EQ(screen.ringColumns(), 12u);
  EXPECT_EQ(screen.bytes(), 12u * 4 * 3);
  EXPECT_EQ(buffers.blockSamples(), 36u);
  EXPECT_EQ(cb.screenRingColumns, 12);
  EXPECT_EQ(cb.screenBufferHandle, screen.handleWord());
  EXPECT_NE(cb.screenBufferHandle, 0);
  EXPECT_EQ(MappingFiles(screenName), 1);

  // The real compressor, one scan a column; the test is the producer. It answers the withdrawal,
  // so it gets the program's own bound: the short one is for the stand-in that never answers,
  // and a loaded machine can keep a live compressor from answering within it.
  handshake.timeouts().compressorAnswerMs = HandshakeTimeouts{}.compressorAnswerMs;
  cb.scanChannels = 3;
  cb.compressionCode = 0;
  cb.sampleFlagMask = 3;
  const auto compressor = startCompressor();
  EXPECT_TRUE(handshake.releaseCompressor());
  ASSERT_TRUE(FeedUntil([&] { produceScan({0, 0, 0}); }, [&] {
    return cb.columnsProduced > 0;
  })) << "the compressor took the buffer";
  produceScan({kMark[0], kMark[1], kMark[2]});
  std::uint32_t newest = 0;
  ASSERT_TRUE(FeedUntil([] {}, [&] {
    newest = cb.columnsProduced - 1;
    return screen.cell(newest, 0) == Cell(kMark[0]);
  })) << "the newest column holds the last scan";
  EXPECT_EQ(screen.cell(newest, 1), Cell(kMark[1])) << "column-major cells of 4 bytes";
  EXPECT_EQ(screen.cell(newest, 2), Cell(kMark[2]));
  // Sizes read back from shared memory play no part: a damaged column count changes nothing.
  cb.screenRingColumns = 1;
  EXPECT_EQ(screen.cell(newest + 12, 0), Cell(kMark[0])) << "ring columns wrap at 3 x W";
  EXPECT_FALSE(screen.cell(newest, 3)) << "no slot beyond the channels";
  screen.copyColumn(newest, newest + 11);
  EXPECT_EQ(screen.cell(newest + 11, 2), Cell(kMark[2]));

  EXPECT_TRUE(buffers.withdrawScreenBuffer());
  EXPECT_EQ(cb.screenBufferHandle, 0);
  buffers.closeScreenBuffer();
  EXPECT_EQ(MappingFiles(screenName), 0) << "the compressor let go: gone from the runtime folder";
  EXPECT_FALSE(plat::SharedMapping::openExisting(screenName));
  EXPECT_TRUE(plat::IsProcessAlive(compressor)) << "it waits for the next hand-over";
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ScreenBufferTest, ACompressorThatDoesNotAnswerFailsTheWithdrawalAndIsReported) {
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  const auto compressor = startChild("silent-compressor", {std::string(code.text()), folder / "holding"});
  EXPECT_TRUE(handshake.releaseCompressor());
  ASSERT_TRUE(kxtest::waitForFile(folder / "holding"));
  const std::uint64_t start = plat::GetTickCount64();
  EXPECT_FALSE(buffers.withdrawScreenBuffer());
  EXPECT_LT(plat::GetTickCount64() - start, 10u * kShortMs) << "the wait is bounded";
  EXPECT_EQ(messages.texts(),
            std::vector<std::string>{"Process KXCMP" + std::string(code.text()) + " does not answer."});
  EXPECT_EQ(messages.host.boxes()[0].request.type, ui::MB_OK | ui::MB_ICONHAND);
  buffers.closeScreenBuffer();
  EXPECT_EQ(MappingFiles(screenName), 1) << "the compressor still holds it";
  kxtest::killAndReap(compressor);
  EXPECT_FALSE(plat::SharedMapping::openExisting(screenName));
  EXPECT_EQ(MappingFiles(screenName), 0);
}

TEST_F(ScreenBufferTest, ACompressorThatEndedIsNotWaitedFor) {
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  handshake.timeouts().compressorAnswerMs = 60000;
  const auto compressor = startChild("silent-compressor", {std::string(code.text()), folder / "holding"});
  EXPECT_TRUE(handshake.releaseCompressor());
  ASSERT_TRUE(kxtest::waitForFile(folder / "holding"));
  kxtest::killAndReap(compressor);
  const std::uint64_t start = plat::GetTickCount64();
  EXPECT_TRUE(buffers.withdrawScreenBuffer());
  EXPECT_LT(plat::GetTickCount64() - start, 10000u);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ScreenBufferTest, ACompressorThatWasNeverStartedIsNotWaitedFor) {
  objects.reset();  // the driver never made the compressor's semaphores
  handshake.timeouts().compressorAnswerMs = 60000;
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  EXPECT_FALSE(handshake.releaseCompressor());
  const std::uint64_t start = plat::GetTickCount64();
  EXPECT_TRUE(buffers.withdrawScreenBuffer());
  EXPECT_LT(plat::GetTickCount64() - start, 10000u);
  EXPECT_TRUE(messages.texts().empty());
}

// A reconfiguration took the buffer back and made a new one; the start that would have handed
// it over failed, and the program ends. The compressor, idle since it gave the last buffer back,
// has nothing to answer: the withdrawal does not wait for it nor say that it does not answer.
TEST_F(ScreenBufferTest, ABufferNeverHandedOverSinceTheLastWithdrawalIsNotWaitedFor) {
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  const auto compressor = startChild("answering-compressor", {std::string(code.text()), "3", folder / "wrote"});
  EXPECT_TRUE(handshake.releaseCompressor());
  ASSERT_TRUE(kxtest::waitForFile(folder / "wrote"));
  EXPECT_TRUE(buffers.withdrawScreenBuffer()) << "the buffer it served is given back";
  buffers.closeScreenBuffer();
  ASSERT_EQ(plat::WaitForProcess(compressor, 30000), plat::WAIT_OBJECT_0);
  child.reset();  // from here on the compressor counts as running, idle

  ASSERT_EQ(buffers.createScreenBuffer(6, 2), 0);
  EXPECT_TRUE(buffers.withdrawScreenBuffer());
  EXPECT_EQ(buffers.controlBlock()->screenBufferHandle, 0);
  EXPECT_TRUE(messages.texts().empty()) << "a compressor that was never handed the buffer is not said to be silent";
}

TEST_F(ScreenBufferTest, RecreatedForANewWidthAndHandedOverAgain) {
  ASSERT_EQ(buffers.createScreenBuffer(4, 3), 0);
  const auto compressor = startChild("answering-compressor", {std::string(code.text()), "3", folder / "wrote"});
  handshake.releaseCompressor();
  ASSERT_TRUE(kxtest::waitForFile(folder / "wrote"));
  buffers.recreateScreenBuffer(6, 2);
  ASSERT_EQ(plat::WaitForProcess(compressor, 30000), plat::WAIT_OBJECT_0);
  AcquisitionControlBlock& cb = *buffers.controlBlock();
  EXPECT_EQ(buffers.screenBuffer().ringColumns(), 18u);
  EXPECT_EQ(buffers.screenBuffer().bytes(), 12u * 6 * 2);
  EXPECT_EQ(cb.screenRingColumns, 18);
  EXPECT_EQ(cb.screenBufferHandle, buffers.screenBuffer().handleWord());
  EXPECT_EQ(buffers.screenBuffer().cell(1, 0), ScreenCell{}) << "a new buffer";
  EXPECT_EQ(plat::WaitForSingleObject(objects->cmprSem1(), 0), plat::WAIT_OBJECT_0)
      << "handed to the compressor";
  EXPECT_EQ(MappingFiles(screenName), 1);
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ScreenBufferTest, ABufferThatCannotBeMadeIsReported) {
  CloseCalls::count = 0;
  EXPECT_EQ(buffers.createScreenBuffer(0, 3), -1);
  EXPECT_EQ(buffers.createScreenBuffer(21846, 1), -1) << "3 x W must fit the control block's word";
  EXPECT_EQ(messages.texts(), (std::vector<std::string>{"Not enough memory for screen buffer.",
                                                       "Not enough memory for screen buffer."}));
  EXPECT_EQ(CloseCalls::count, 2) << "the device is closed";
  try {
    buffers.recreateScreenBuffer(0, 3);
    FAIL() << "a rebuild that fails returned";
  } catch (const ProgramException& e) {
    EXPECT_EQ(e.code(), kExceptionFatal);
  }
}

}  // namespace
}  // namespace kx::acq
