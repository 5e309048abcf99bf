// The program's disk buffer with the real serial acquisition server, started through the driver
// against the simulated instrument: the server opens the buffer the program created by its name,
// finds the set-up fields at their offsets and answers there, and lets go of it when the
// program releases it.
#include "acquisition/buffers/acquisition_buffers.h"

#include <gtest/gtest.h>

#include <optional>

#include "acquisition/tests/support/program_rig.h"
#include "commserver/server_exit.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "common/command_byte.h"
#include "platform/process.h"
#include "sim/family_profile.h"

namespace kx::acq {
namespace {

using kx::testing::AcquisitionDouble;
using kx::testing::ServerSession;
using kx::testing::SessionSetup;

// Joins the program's buffer code to a server in another process and checks what both see in the
// shared control block. ServerSession::begin calls back into Program::createDiskBuffer, which
// builds the device state, driver exports, hand-shake and buffers in that order; an empty string
// means success at each of these levels. Tests then read the control block through program.cb(),
// which needs a created buffer. Waits on the server are bounded by kLong milliseconds.
constexpr std::uint32_t kLong = 30000;

// The identification bytes of a family: its ten hex digits as five bytes.
std::vector<std::uint8_t> IdentificationBytes(const sim::FamilyProfile& profile) {
  std::vector<std::uint8_t> bytes;
  // Testing i + 1 keeps the pair inside the string: an empty string gives no bytes, and a lone
  // last digit is left out without an unsigned subtraction that could wrap.
  for (std::size_t i = 0; i + 1 < profile.identification.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(profile.identification.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// The program's side: the device from the double's instance, its driver exports, hand-shakes
// and buffers, made when the session asks for the disk buffer.
struct Program {
  // The buffers' environment carries the addresses of device, driver and handshake. They are
  // declared before buffers and so outlive it, and a Program must stay where it is once the buffer
  // is made.
  DeviceState device;
  DriverExports driver;
  std::optional<Handshake> handshake;
  std::optional<AcquisitionBuffers> buffers;

  std::string createDiskBuffer(AcquisitionDouble& acq, std::uint8_t letter, double baud) {
    // Object names are built from the instance code, so it has to be the double's own for the
    // server to find this buffer.
    device.instanceCode = acq.instance().code;
    device.activeComPort = static_cast<std::uint16_t>(acq.params().comPort);
    device.baudRate = baud;
    device.letters = ClassifyDeviceLetter(letter);
    // A non-empty list means that a required export was not bound, and nothing is created.
    if (!DriverExports::RequiredAmong(driver.bind(acq.driver()), false).empty()) return "driver exports";
    handshake.emplace(device.instanceCode);
    BufferEnvironment env;
    env.device = &device;
    env.handshake = &*handshake;
    env.driver = &driver;
    buffers.emplace(env);
    DiskBufferSettings settings;
    settings.screenWidth = 1024;
    settings.enabledChannels = static_cast<std::uint32_t>(acq.params().channels.size());
    return buffers->createDiskBuffer(settings) == 0 ? "" : "CreateDiskBuffer failed";
  }
  AcquisitionControlBlock& cb() { return *buffers->controlBlock(); }
};

class ProgramDiskBuffer : public ::testing::Test {
 protected:
  test::MessageRig messages;
  Program program;
};

TEST_F(ProgramDiskBuffer, TheServerIdentifiesIntoTheProgramsBufferAndLetsGoOfIt) {
  ServerSession session(kx::testing::SessionPort(3));
  SessionSetup setup = SessionSetup::family(':', 38400);
  // Runs inside session.begin, so program and setup must still be alive then; the returned text
  // becomes a failure of begin.
  setup.programDiskBuffer = [&](AcquisitionDouble& acq) {
    const std::string failed = program.createDiskBuffer(acq, ':', 38400);
    // What the scan start fills before the start command.
    if (failed.empty()) kx::testing::FillScanFields(program.cb(), acq.params());
    return failed;
  };
  ASSERT_EQ(session.begin(setup), "");
  AcquisitionControlBlock& cb = program.cb();
  EXPECT_EQ(cb.deviceCode & kDeviceCodeIdentified, kDeviceCodeIdentified) << "port open";
  EXPECT_EQ(cb.commandByte & CommandByte::FAILED, 0);

  ASSERT_TRUE(session.acq().start());
  const sim::FamilyProfile profile = *sim::profileFor(':');
  // Before the start only the identified bit was checked; now the whole byte has to match, letter
  // included.
  EXPECT_EQ(cb.deviceCode, ':' | kDeviceCodeIdentified);
  EXPECT_EQ(std::vector<std::uint8_t>(cb.deviceSerial, cb.deviceSerial + 5), IdentificationBytes(profile));
  const auto calibration = sim::expectedCalibrationBuffer(profile);
  // Guards the four-byte range taken from calibration below.
  ASSERT_GE(calibration.size(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(cb.deviceInfo, cb.deviceInfo + 4),
            std::vector<std::uint8_t>(calibration.begin(), calibration.begin() + 4));
  // The other process stores samples in its own time, so the index is polled rather than read
  // once.
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 0; }))
      << "the server stores samples into the program's ring";

  // The reference cb points into the buffer given up here and must not be used after this line.
  EXPECT_TRUE(program.buffers->releaseDiskBuffer()) << "the server answered the release";
  EXPECT_FALSE(program.buffers->hasDiskBuffer());
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_TRUE(session.end()) << "the server still quits cleanly";
}

TEST_F(ProgramDiskBuffer, TheStreamFamilyHandShakeTakesTheServersOptions) {
  ServerSession session(kx::testing::SessionPort(4));
  SessionSetup setup = SessionSetup::family('F', 19200);
  // For 'F', createDiskBuffer itself waits for the server's answer, which it does not do for ':'.
  setup.programTakesSetUpAnswer = true;
  setup.programDiskBuffer = [&](AcquisitionDouble& acq) {
    return program.createDiskBuffer(acq, 'F', 19200);
  };
  ASSERT_EQ(session.begin(setup), "") << (messages.texts().empty() ? "" : messages.texts()[0]);
  const std::uint8_t options = sim::profileFor('F')->optionsByte;
  EXPECT_EQ(program.cb().deviceOptions, options);
  EXPECT_EQ(program.device.analogInputs, 4u);
  // Flag A is the inverse of bit 7, while flag D follows bit 6 directly. An options byte of 0x28
  // would give A true, D false and range code 5.
  EXPECT_EQ(program.device.featureFlagA, (options & 0x80) == 0);
  EXPECT_EQ(program.device.featureFlagD, (options & 0x40) != 0);
  EXPECT_EQ(program.device.inputRangeCode, (options >> 3) & 7);
  EXPECT_TRUE(messages.texts().empty());
  EXPECT_TRUE(session.end());
}

TEST_F(ProgramDiskBuffer, AMissingPortIsReportedWithItsNumber) {
  const int port = kx::testing::MissingPort(5);
  AcquisitionDouble acq(kx::testing::PrepareInstance(port, false));
  kx::testing::AcquisitionParams p;
  p.comPort = port;
  p.deviceCode = 'F';
  p.channels = {{0x0000, 0}};
  ASSERT_TRUE(acq.open(p));
  // The server is started directly here, without a ServerSession, because it is expected to end by
  // itself.
  ASSERT_EQ(acq.startServer(), 0u);
  // Taken before the failing call, so that the process can still be waited for and its exit code
  // read after it has ended.
  const plat::ProcessRef server = acq.serverProcess();
  EXPECT_EQ(program.createDiskBuffer(acq, 'F', 19200), "CreateDiskBuffer failed");
  EXPECT_EQ(messages.texts(), std::vector<std::string>{"The port COM" + std::to_string(port) +
                                                       " is not available in Windows."});
  // The exit code is final only once the process has ended, so the wait comes first.
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), static_cast<uint32_t>(kx::server::kExitPortNotOpened));
}

}  // namespace
}  // namespace kx::acq
