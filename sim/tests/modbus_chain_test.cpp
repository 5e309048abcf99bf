// The simulated Modbus module chain on a pseudo-terminal: a host opens COMn, reads registers,
// starts the stream and stops it with a break.
#include "sim/modbus_chain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/serial_port.h"
#include "sim/testing/port_folder.h"
#include "sim/testing/port_reads.h"

namespace kx::sim {
namespace {

// The folder is built before the test body and destroyed after it, so runners and ports local to a
// test are gone by then.
class ModbusChainPortTest : public ::testing::Test {
 protected:
  PortFolder ports_;
};

// Returns void because ASSERT_TRUE needs it. A failed write ends this helper, not the test that
// called it.
void Send(plat::SerialPort& port, uint8_t address, const std::string& text) {
  const std::string frame = ModbusChainFrame(address, text);
  plat::DWORD written = 0;
  ASSERT_TRUE(port.Write(frame.data(), static_cast<plat::DWORD>(frame.size()), &written));
}

TEST_F(ModbusChainPortTest, HostReadsWritesStreamsAndBreaksThroughComN) {
  ModbusChainRunner runner(13, 3u);
  ASSERT_TRUE(runner.ok());
  runner.with([](ModbusChain& chain) {
    chain.setType(1, 2, 5);
    chain.setReading(1, 8, 0x1234);
    return 0;
  });
  plat::SerialPort port = plat::SerialPort::Open("COM13");
  ASSERT_TRUE(port);
  // By the Win32 rules, two MAXDWORD values with a constant of 200 make a read return what has
  // arrived, or wait up to 200 ms for a first byte.
  plat::COMMTIMEOUTS timeouts{plat::MAXDWORD, plat::MAXDWORD, 200, 0, 200};
  port.SetTimeouts(timeouts);

  Send(port, 2, "0400800012");
  const std::string types = ReadExpected(port, 47);
  // One colon, 6 digits of address, function and count, 0x12 = 18 data bytes as 36 digits, 2 of
  // LRC and CR LF make 47.
  ASSERT_EQ(types.size(), 47u);
  EXPECT_EQ(types.substr(0, 7), ":020412");
  // Data starts at 7 with four digits a word, so 18 is the last digit of the third word. setType's
  // module 1 answers at address 2.
  EXPECT_EQ(types[18], '5');  // channel 2's type nibble
  EXPECT_EQ(types.substr(45), "\r\n");

  // Nothing answers for an address outside the chain or a request with a wrong LRC.
  Send(port, 9, "0400000002");
  std::string bad = ModbusChainFrame(1, "0400000002");
  // Third from the end is the last LRC digit, just before CR LF.
  bad[bad.size() - 3] ^= 1;
  plat::DWORD written = 0;
  port.Write(bad.data(), static_cast<plat::DWORD>(bad.size()), &written);
  for (const char* text : {"06402E0008", "0640300009", "0640400004", "0640420002"}) {
    Send(port, 2, text);
    // A register write is answered by its own frame. An answer to either request above would be
    // read here first and fail the comparison.
    EXPECT_EQ(ReadExpected(port, 17), ModbusChainFrame(2, text));
  }
  Send(port, 2, "0640440033");
  // This write starts the stream, so 17 characters of echo are followed by 17-character frames
  // carrying the reading 1234 and a rising count.
  const std::string echoAndFrames = ReadExpected(port, 17 + 3 * 17);
  EXPECT_EQ(echoAndFrames.substr(0, 17), ModbusChainFrame(2, "0640440033"));
  EXPECT_EQ(echoAndFrames.substr(17, 17), ModbusChainFrame(2, "14021234" "01"));
  EXPECT_EQ(echoAndFrames.substr(34, 17), ModbusChainFrame(2, "14021234" "02"));

  port.EscapeFunction(plat::SETBREAK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The break stays on until the runner's side has seen it. The deadline keeps a missed break from
  // hanging the test.
  while (runner.with([](ModbusChain& c) { return c.streaming(); }) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  port.EscapeFunction(plat::CLRBREAK);
  EXPECT_FALSE(runner.with([](ModbusChain& c) { return c.streaming(); }));
  EXPECT_EQ(runner.with([](ModbusChain& c) { return c.breaks(); }), 1u);
  const auto requests = runner.with([](ModbusChain& c) { return c.requests(); });
  // One type read, one for address 9, four writes and the start. Address 9 is recorded even though
  // nothing answers it.
  ASSERT_EQ(requests.size(), 7u);  // the request with the wrong LRC is not taken
  EXPECT_EQ(requests[1], (ModbusRequest{9, "0400000002"}));
}

}  // namespace
}  // namespace kx::sim
