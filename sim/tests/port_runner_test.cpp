// The simulated instrument on a pseudo-terminal: a host opens COMn as a serial port, talks to
// the instrument, sees DSR follow the scan, and the instrument records the host's lines and
// port settings.
#include "sim/port_runner.h"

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

class PortRunnerTest : public ::testing::Test {
 protected:
  PortFolder ports_;
};

// Writes bytes and reads the expected answer, never more: the stream that follows the answer of
// a start is left for the next read.
std::string exchange(plat::SerialPort& port, const std::string& bytes, size_t expect) {
  plat::DWORD written = 0;
  EXPECT_TRUE(port.Write(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &written));
  return ReadExpected(port, expect);
}

TEST_F(PortRunnerTest, HostTalksToTheInstrumentThroughComN) {
  PortRunner runner(9, *profileFor('0'));
  ASSERT_TRUE(runner.ok());
  plat::SerialPort port = plat::SerialPort::Open("COM9");
  ASSERT_TRUE(port);
  plat::COMMTIMEOUTS timeouts{plat::MAXDWORD, plat::MAXDWORD, 200, 0, 200};
  port.SetTimeouts(timeouts);
  plat::DCB dcb;
  port.GetState(dcb);
  dcb.BaudRate = 38400;
  dcb.StopBits = plat::TWOSTOPBITS;
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = plat::RTS_CONTROL_HANDSHAKE;
  ASSERT_TRUE(port.SetState(dcb));
  port.EscapeFunction(plat::CLRDTR);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a pulse as long as the driver's
  port.EscapeFunction(plat::SETDTR);

  EXPECT_EQ(exchange(port, std::string(1, '\0') + "NZ", 12), "NZ3456789013");
  EXPECT_EQ(port.GetModemStatus() & plat::MS_DSR_ON, 0u);
  EXPECT_EQ(exchange(port, std::string(1, '\0') + "S1", 2), "S1");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(port.GetModemStatus() & plat::MS_DSR_ON) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(port.GetModemStatus() & plat::MS_DSR_ON, 0u);
  std::string stream = exchange(port, "", 40);
  EXPECT_GE(stream.size(), 40u);

  runner.with([](Instrument& inst) {
    std::string transcript(inst.transcript().begin(), inst.transcript().end());
    EXPECT_EQ(transcript, std::string(1, '\0') + "NZ" + std::string(1, '\0') + "S1");
    bool sawDtrLow = false;
    for (const HostLineState& s : inst.lineHistory()) sawDtrLow = sawDtrLow || !s.dtr;
    EXPECT_TRUE(sawDtrLow);
    EXPECT_TRUE(inst.lineHistory().back().dtr);
    EXPECT_FALSE(inst.portSettingsHistory().empty());
    if (!inst.portSettingsHistory().empty()) {
      EXPECT_EQ(inst.portSettingsHistory().back().baud, 38400u);
      EXPECT_EQ(inst.portSettingsHistory().back().stopBits, 2);
      EXPECT_TRUE(inst.portSettingsHistory().back().ctsOutFlow);
    }
    return 0;
  });
}

TEST_F(PortRunnerTest, APortInUseBySomeoneElseCannotBeCreatedTwice) {
  PortRunner first(11, *profileFor('G'));
  ASSERT_TRUE(first.ok());
  PortRunner second(11, *profileFor('G'));
  EXPECT_FALSE(second.ok());
}

}  // namespace
}  // namespace kx::sim
