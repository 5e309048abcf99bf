// Creation and release of the disk buffer against a server played by a thread of the test: the
// set-up fields the server finds, each answer of the 'F'/'d' hand-shake and its message, bounded
// waits on a server that does not answer or has ended, and the release.
#include "acquisition/buffers/acquisition_buffers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/tests/support/program_rig.h"
#include "common/command_byte.h"
#include "common/parameter_block.h"
#include "platform/ticks.h"
#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

using test::HandshakeObjects;
using test::MessageRig;
using test::ProcessInstanceCode;

// Drives createDiskBuffer and releaseDiskBuffer on the test's thread while a second thread takes
// the server's part. The program fills the buffer and releases commSem1; the played server wakes,
// opens the mapping by name, copies the fields into its view, writes an answer and releases
// commSem2. Where the hand-shake goes on, the program releases commSem1 once more. The view is
// read only after join, and the hand-shake timeouts are cut to kShortMs so that silent servers
// cost little time.
constexpr std::uint32_t kShortMs = 400;

// What the played server saw when it was let go, and what the program did after its answer.
struct ServerView {
  std::int32_t baudOrError = 0;
  std::uint16_t commandWord = 0;
  std::uint16_t moduleRange = 0;
  std::uint16_t ringSamples = 0;
  bool releasedAgain = false;    // the program let it go on after its answer
  std::uint8_t commandAfter = 0;  // the command byte then
};

// Plays the server: waits to be let go, opens the disk buffer by name, reads the set-up fields,
// acts on the control block, answers (unless told not to), and looks whether it is let go again.
class PlayedServer {
 public:
  // The semaphores are captured by reference and must outlive the thread, while the instance code
  // is copied. The object has to exist before createDiskBuffer is called, since that call may
  // block the test's thread until the answer comes.
  PlayedServer(const HandshakeObjects& objects, const InstanceCode& code,
               std::function<void(AcquisitionControlBlock&)> act, bool answer)
      : thread_([&objects, code, act, answer, this] {
          // If the program never lets the server go, the thread gives up after ten seconds with
          // the view still at its defaults, so the test fails on its checks instead of hanging.
          if (plat::WaitForSingleObject(objects.commSem1(), 10000) != plat::WAIT_OBJECT_0) return;
          auto mapping = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
          if (!mapping) return;
          AcquisitionControlBlock& cb = *controlBlockOf(mapping.data());
          // The fields are copied before act runs, because act may overwrite them: a failed port
          // open puts its error code into baudOrError.
          view.baudOrError = cb.baudOrError;
          view.commandWord = commandWord(cb);
          view.moduleRange = cb.moduleRange;
          view.ringSamples = cb.ringSamples;
          act(cb);
          if (!answer) return;
          plat::ReleaseSemaphore(objects.commSem2(), 1, nullptr);
          // The command byte is read only after this wait, so a value the program wrote before
          // letting the server go is seen. Without a second release the wait runs its full 500 ms.
          view.releasedAgain =
              plat::WaitForSingleObject(objects.commSem1(), 500) == plat::WAIT_OBJECT_0;
          view.commandAfter = cb.commandByte;
        }) {}
  // Destroying a std::thread that is still joinable ends the process, so an early return from a
  // failed ASSERT has to join here as well.
  ~PlayedServer() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // Declared before thread_, so it is initialised before the thread can write to it.
  ServerView view;

 private:
  std::thread thread_;
};

class DiskBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    device.instanceCode = code;
    device.activeComPort = 7;
    device.portArgument = 0x0203;
    device.baudRate = 38400;
    handshake.timeouts().serverAnswerMs = kShortMs;
    handshake.timeouts().compressorAnswerMs = kShortMs;
  }
  // The environment holds addresses of fixture members, which outlive the buffers made in a test
  // body. Without a serverAlive argument a silent server is given up by the timeout.
  AcquisitionBuffers buffers(PeerAlive serverAlive = {}) {
    BufferEnvironment env;
    env.device = &device;
    env.handshake = &handshake;
    env.serverAlive = std::move(serverAlive);
    return AcquisitionBuffers(env);
  }
  DiskBufferSettings settings() const {
    DiskBufferSettings s;
    s.screenWidth = 1280;
    // 10 is not a multiple of the skip factor 4, so the rounding to 12 shows up in the created
    // fields.
    s.compression = 10;
    s.skipFactor = 4;
    s.enabledChannels = 3;
    return s;
  }

  MessageRig messages;
  // Must come before objects and handshake, which are initialised from it.
  InstanceCode code = ProcessInstanceCode();
  HandshakeObjects objects{code};
  Handshake handshake{code};
  DeviceState device;
};

TEST_F(DiskBuffer, StreamFamilyAnswersAndTheirMessages) {
  struct Case {
    const char* what;
    std::uint8_t letter;
    std::uint8_t deviceCode;   // written by the played server (bit 7: port open)
    std::uint8_t commandByte;  // its answer
    std::int32_t error;        // baudOrError after a failed port open
    bool answers;
    int result;
    std::optional<std::string> message;
    bool acknowledged;  // the program wrote 1 and let the server go on
  };
  // Command byte 0x80 marks a failure and the device code tells which one. Without a letter (0x80
  // alone) the port did not open and baudOrError holds the error: 2 gives the "not available"
  // text, 5 the CreateFile text. With a letter the port is open but the device is silent, and 0xFF
  // means it did not stop. The two rows that do not answer end in the same text as a silent
  // device.
  const Case cases[] = {
      {"identified", 'F', 'F' | 0x80, 0, 0, true, 0, std::nullopt, false},
      {"Modbus device identified", 'd', 'd' | 0x80, 0, 0, true, 0, std::nullopt, false},
      {"port not available", 'F', 0x80, 0x80, 2, true, -1,
       "The port COM7 is not available in Windows.", false},
      {"port open failed", 'd', 0x80, 0x80, 5, true, -1,
       "CreateFile on COM7 failed with error code 5.", false},
      {"device not answering", 'F', 'F' | 0x80, 0x80, 38400, true, -1,
       "Serial Device is not responding.", true},
      {"device did not stop", 'F', 0xFF, 0x80, 38400, true, -1,
       "Serial device did not stop properly.", true},
      {"port open, no answer", 'F', 'F' | 0x80, 0, 0, false, -1, "Serial Device is not responding.",
       false},
      {"nothing at all", 'F', 0, 0, 0, false, -1, "Serial Device is not responding.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device.letters = ClassifyDeviceLetter(c.letter);
    // Set back to a value that no successful row expects, so a count left over from the row before
    // cannot pass.
    device.analogInputs = 16;
    // The rig collects boxes over all rows, so each row is judged by the increase.
    const std::size_t boxesBefore = messages.host.boxes().size();
    auto b = buffers();
    PlayedServer server(objects, code, [&c](AcquisitionControlBlock& cb) {
      cb.deviceOptions = 0x28;
      // An error of 0 leaves the 38400 that the program wrote.
      if (c.error) cb.baudOrError = c.error;
      cb.commandByte = c.commandByte;
      cb.deviceCode = c.deviceCode;
    }, c.answers);
    const std::uint64_t start = plat::GetTickCount64();
    EXPECT_EQ(b.createDiskBuffer(settings()), c.result);
    EXPECT_LT(plat::GetTickCount64() - start, 10u * kShortMs) << "every wait is bounded";
    server.join();
    EXPECT_EQ(server.view.baudOrError, 38400);
    // For 'F' (0x46) on COM7 this is 0x4606: the letter in the high byte, 7 - 1 in the low byte.
    EXPECT_EQ(server.view.commandWord, 6 | (c.letter << 8)) << "COM port - 1 and the code";
    EXPECT_EQ(server.view.moduleRange, 0x0203);
    EXPECT_EQ(server.view.ringSamples, DISK_RING_SAMPLES);
    if (c.message) {
      ASSERT_EQ(messages.host.boxes().size(), boxesBefore + 1);
      EXPECT_EQ(messages.host.boxes().back().request.text, *c.message);
      EXPECT_EQ(messages.host.boxes().back().request.type, ui::MB_OK | ui::MB_ICONHAND);
    } else {
      EXPECT_EQ(messages.host.boxes().size(), boxesBefore);
    }
    if (c.result == 0) {
      EXPECT_TRUE(server.view.releasedAgain);
      // 'd': the range 0x0203 is the four modules from address 3, eight inputs each.
      EXPECT_EQ(device.analogInputs, c.letter == 'F' ? 4u : 32u);
    }
    // Only a device failure on an open port is acknowledged; when the port did not open, no
    // acknowledgement is expected.
    if (c.acknowledged) {
      EXPECT_TRUE(server.view.releasedAgain);
      EXPECT_EQ(server.view.commandAfter, CommandByte::ACKNOWLEDGE_FAILURE);
    }
    // The next case starts from clean semaphores.
    while (plat::WaitForSingleObject(objects.commSem1(), 0) == plat::WAIT_OBJECT_0) {
    }
    while (plat::WaitForSingleObject(objects.cmprSem1(), 0) == plat::WAIT_OBJECT_0) {
    }
  }
}

TEST_F(DiskBuffer, TheFFamilyOptionsByteSetsTheFeatureFlags) {
  device.letters = ClassifyDeviceLetter('F');
  auto b = buffers();
  PlayedServer server(objects, code, [](AcquisitionControlBlock& cb) {
    // 0x68 >> 3 is 13, and its low three bits give the range code 5.
    cb.deviceOptions = 0x68;  // bit 7 clear, bit 6 set, range code 5
    cb.commandByte = 0;
    cb.deviceCode = 'F' | 0x80;
  }, true);
  ASSERT_EQ(b.createDiskBuffer(settings()), 0);
  EXPECT_EQ(device.analogInputs, 4u);
  EXPECT_TRUE(device.featureFlagA);
  EXPECT_TRUE(device.featureFlagD);
  EXPECT_EQ(device.inputRangeCode, 5);
}

TEST_F(DiskBuffer, AServerThatEndedIsNotWaitedFor) {
  device.letters = ClassifyDeviceLetter('d');
  // Far beyond the 5000 ms allowed below, so only the check that reports the server as ended can
  // finish the wait in time. No server is played.
  handshake.timeouts().serverAnswerMs = 60000;
  auto b = buffers([] { return false; });
  const std::uint64_t start = plat::GetTickCount64();
  EXPECT_EQ(b.createDiskBuffer(settings()), -1);
  EXPECT_LT(plat::GetTickCount64() - start, 5000u);
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"Serial Device is not responding."});
}

TEST_F(DiskBuffer, GroupedLettersSetUpTheServerAndLetItGo) {
  struct Case {
    std::uint8_t letter;
    std::uint16_t flags;
    std::uint8_t sent;
    std::int32_t baud;
    std::uint32_t analogInputs;
  };
  // The byte sent is the configured letter for 'H', which goes out as 'G', while '_' goes out as
  // 'Z'. The flag in the '0' row replaces the device's 38400 with the special rate.
  const Case cases[] = {
      {':', 0, ':', 38400, 4},
      {'_', 0, 'Z', 38400, 2},
      {'H', 0, 'G', 38400, 16},
      {'0', AcquisitionFlag::special2400Baud, '0', kSpecialBaud2400, 8},
      {'7', 0, '7', 38400, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    device.letters = ClassifyDeviceLetter(c.letter);
    auto b = buffers();
    // This server neither changes the block nor answers, yet creation returns 0: these letters are
    // set up without waiting for a reply.
    PlayedServer server(objects, code, [](AcquisitionControlBlock&) {}, false);
    DiskBufferSettings s = settings();
    s.acquisitionFlags = c.flags;
    ASSERT_EQ(b.createDiskBuffer(s), 0);
    server.join();
    EXPECT_EQ(server.view.commandWord, 6 | (c.sent << 8));
    EXPECT_EQ(server.view.baudOrError, c.baud);
    EXPECT_EQ(server.view.ringSamples, DISK_RING_SAMPLES);
    // The successful wait also takes the count back, so the next row has to see a release of its
    // own.
    EXPECT_EQ(plat::WaitForSingleObject(objects.cmprSem1(), 0), plat::WAIT_OBJECT_0)
        << "the compressor was let go";
    EXPECT_EQ(device.analogInputs, c.analogInputs);
    device.analogInputs = 16;
  }
}

TEST_F(DiskBuffer, CreationFillsTheFieldsAndAnotherProcessSeesThemByName) {
  device.isEthernet = true;
  device.letters = ClassifyDeviceLetter('G');
  auto b = buffers();
  ASSERT_EQ(b.createDiskBuffer(settings()), 0);
  auto other = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
  ASSERT_TRUE(other);
  ASSERT_EQ(other.size(), DISK_BUFFER_BYTES);
  // The fields are read at fixed byte offsets instead of through the struct, so a field that moved
  // would be noticed; memcpy avoids any alignment demand.
  const auto* bytes = static_cast<const std::uint8_t*>(other.data());
  std::uint16_t word;
  std::memcpy(&word, bytes + 4, 2);
  EXPECT_EQ(word, 2) << "compressionCode: 10 rounded to 12, / 4 - 1";
  std::memcpy(&word, bytes + 6, 2);
  EXPECT_EQ(word, DISK_RING_SAMPLES);
  std::memcpy(&word, bytes + 8, 2);
  // 61440 block samples over three channels make 20480 columns.
  EXPECT_EQ(word, 16 * 1280 * 3 / 3) << "screenRingColumns: block samples / enabled channels";
  EXPECT_EQ(bytes[0], ControlFlag::RESTART);
  std::memcpy(&word, bytes + 46, 2);
  EXPECT_EQ(word, 0) << "no screen buffer yet";
  EXPECT_EQ(plat::WaitForSingleObject(objects.commSem1(), 0), plat::WAIT_TIMEOUT)
      << "an Ethernet instrument has no server to let go";
  // A named mapping lives as long as any handle to it is open, so this view has to go before the
  // test can expect the name to vanish.
  other.close();

  // Release: the scan is stopped and the mapping is gone.
  b.controlBlock()->tcpScanActive = 1;
  EXPECT_TRUE(b.releaseDiskBuffer());
  EXPECT_FALSE(b.hasDiskBuffer());
  EXPECT_FALSE(plat::SharedMapping::openExisting(objectName(kDiskBufferName, code)));
  EXPECT_TRUE(b.releaseDiskBuffer()) << "nothing to do the second time";
}

TEST_F(DiskBuffer, ReleaseAsksTheServerToLetGoWithItsFamilysCommand) {
  struct Case {
    std::uint8_t letter;
    std::uint8_t before, expected;
    bool answers;
  };
  // The last row has a server that stays silent: the command is still written and the buffer still
  // goes away, but the release returns false.
  const Case cases[] = {
      {'F', 0x00, CommandByte::RELEASE_FD, true},
      {'d', 0x00, CommandByte::RELEASE_FD, true},
      {':', 0x8D, 0xB1, true},
      {':', 0x01, 0xB1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.letter << " answers " << c.answers);
    device.isEthernet = true;  // created without a server, released as a serial device
    device.letters = ClassifyDeviceLetter(c.letter);
    auto b = buffers();
    ASSERT_EQ(b.createDiskBuffer(settings()), 0);
    device.isEthernet = false;
    // Differs from the expected command in every row, because the thread below recognises the
    // release by a change of this byte.
    b.controlBlock()->commandByte = c.before;
    std::atomic<std::uint8_t> seen{0};
    // The server's view is opened before the release: a thread that starts late would find the
    // buffer already gone.
    auto mapping = plat::SharedMapping::openExisting(objectName(kDiskBufferName, code));
    ASSERT_TRUE(mapping);
    // The mapping moves into the thread's function and is closed when the thread ends. The join
    // further down therefore has to precede the check that the name is gone.
    std::thread server([&, mapping = std::move(mapping)] {
      AcquisitionControlBlock& cb = *controlBlockOf(mapping.data());
      // If no command arrives, the loop ends after five seconds and seen keeps the old byte, which
      // fails the comparison.
      const std::uint64_t end = plat::GetTickCount64() + 5000;
      while (cb.commandByte == c.before && plat::GetTickCount64() < end) plat::Sleep(1);
      seen = cb.commandByte;
      if (c.answers) plat::ReleaseSemaphore(objects.commSem2(), 1, nullptr);
    });
    const std::uint64_t start = plat::GetTickCount64();
    EXPECT_EQ(b.releaseDiskBuffer(), c.answers);
    EXPECT_LT(plat::GetTickCount64() - start, 10u * kShortMs);
    server.join();
    EXPECT_EQ(seen, c.expected);
    EXPECT_FALSE(plat::SharedMapping::openExisting(objectName(kDiskBufferName, code)));
  }
}

}  // namespace
}  // namespace kx::acq
