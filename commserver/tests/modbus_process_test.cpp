// The server process with a chain of Modbus ASCII modules (device code 'd') on a pseudo-terminal
// COM port: the set-up fills the module bytes, command 25 starts the stream, the samples are
// the chain's readings linearised, command 24 stops it and command 1 quits.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "stream/modbus_control.h"
#include "stream/modbus_tables.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "platform/process.h"
#include "platform/ticks.h"
#include "sim/modbus_chain.h"

namespace kx::testing {
namespace {

constexpr uint32_t kLong = 30000;

TEST(ModbusServerProcess, SetsUpStreamsLinearisedScansStopsAndQuits) {
  std::optional<sim::ModbusChainRunner> runner;
  const int port = RunOnFreePort(runner, SessionPort(7), 3u);
  // The port is checked first because the next line dereferences the optional runner.
  ASSERT_GT(port, 0);
  sim::ModbusChainRunner& chain = *runner;
  chain.with([](sim::ModbusChain& c) {
    for (uint32_t m = 0; m < 3; ++m) {
      c.setKind(m, 1);
      // Types shift by one per module, so channel 5 has types 5, 6 and 7 on the three modules, and
      // a mix-up of modules shows in the check after the set-up.
      for (uint32_t k = 0; k < 8; ++k) c.setType(m, k, static_cast<uint16_t>((m + k) % 8));
      for (uint32_t k = 0; k < 8; ++k) c.setReading(m, k, static_cast<uint16_t>(2000 + 1000 * k + 10 * m));
      // Word 8 follows the eight channel readings; the expected samples use it as the second
      // argument of the linearisation.
      c.setReading(m, 8, static_cast<uint16_t>(4000 + 100 * m));
    }
    return 0;
  });
  AcquisitionDouble acq(PrepareInstance(port, false));
  AcquisitionParams p;
  p.comPort = port;
  p.deviceCode = 'd';
  p.baud = 9600;
  p.channels = {{0x0000, 0}};
  ASSERT_TRUE(acq.open(p));
  ASSERT_TRUE(acq.createDiskBuffer());
  acq.cb().moduleRange = 2;  // modules 1 .. 3
  ASSERT_EQ(acq.startServer(), 0u);
  // Kept so that the exit can be waited for and its code read after the quit command.
  const plat::ProcessRef server = acq.serverProcess();
  acq.releaseServer();
  ASSERT_TRUE(acq.waitPortOpen(kLong));
  ASSERT_TRUE(acq.waitAnswer(kLong));
  EXPECT_EQ(acq.cb().commandByte, 0) << "every module answered the set-up";
  for (uint32_t m = 0; m < 3; ++m) {
    EXPECT_EQ(stream::ModbusKindBytes(acq.cb())[m], 1);
    EXPECT_EQ(stream::ModbusChannelType(acq.cb(), m, 5), (m + 5) % 8);
  }
  acq.releaseServer();

  // Module 1: channels 0 and 3; module 3: channel 6.
  acq.cb().scanChannels = 3;
  acq.cb().averageCount = 2;
  acq.cb().moduleConfig[0] = 20;
  // One mask byte per module, bit k for channel k: 0x09 is channels 0 and 3, 0x40 is channel 6.
  // The three set bits must agree with scanChannels.
  stream::ModbusBytes(acq.cb(), stream::kModbusEnableMaskOffset)[0] = 0x09;
  stream::ModbusBytes(acq.cb(), stream::kModbusEnableMaskOffset)[2] = 0x40;
  ASSERT_TRUE(acq.command(25, kLong));
  EXPECT_EQ(acq.cb().commandByte, 0);
  // Thirty samples are ten scans of three, just what the loop below reads.
  ASSERT_TRUE(WaitUntil(kLong, [&] { return acq.cb().writeIndex >= 30; }));
  // For m = 2, k = 6 the reading is 8020, the reference 4200 and the type 0. The result is doubled
  // and its two low bits cleared: 1001 would become 2002, then 2000.
  const auto expected = [](uint32_t m, uint32_t k) {
    const int32_t out = stream::ModbusLinearise(2000 + 1000 * k + 10 * m, 4000 + 100 * m, (m + k) % 8);
    return static_cast<int16_t>((out << 1) & ~3);
  };
  // The server stores only while it holds this mutex, so the ring stands still during the
  // comparison.
  acq.lockRing();
  for (uint32_t s = 0; s < 10; ++s) {
    EXPECT_EQ(acq.ring()[3 * s] & ~3, expected(0, 0)) << s;
    EXPECT_EQ(acq.ring()[3 * s + 1] & ~3, expected(0, 3)) << s;
    EXPECT_EQ(acq.ring()[3 * s + 2] & ~3, expected(2, 6)) << s;
  }
  acq.unlockRing();

  ASSERT_TRUE(acq.command(24, kLong));
  EXPECT_EQ(acq.cb().commandByte, 0);
  // Asked before the quit command, so it is command 24 that must have ended the stream.
  EXPECT_FALSE(chain.with([](sim::ModbusChain& c) { return c.streaming(); }));
  ASSERT_TRUE(acq.command(1, kLong));
  ASSERT_EQ(plat::WaitForProcess(server, kLong), plat::WAIT_OBJECT_0);
  EXPECT_EQ(plat::GetExitCodeProcess(server), 0u);
}

}  // namespace
}  // namespace kx::testing
