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

// An instrument's scans are due from the moment it takes the start: a link thread held up while
// the start arrives (a loaded machine) does not count the time it waited as scanning time, which
// would send a burst of scans at once with the start's echo or before the host is ready for them.
TEST_F(PortRunnerTest, AStartTakenLateIsTimedFromWhenTheInstrumentTakesIt) {
  using Clock = std::chrono::steady_clock;
  constexpr double kRate = 200;
  PortRunner runner(12, *profileFor('F'));
  ASSERT_TRUE(runner.ok());
  runner.with([&](Instrument& i) {
    i.setScanRate(kRate);
    i.setLinePaced(false);
    return 0;
  });
  plat::SerialPort port = plat::SerialPort::Open("COM12");
  ASSERT_TRUE(port);
  Clock::time_point released;
  runner.with([&](Instrument&) {
    const uint8_t start = 0x19;
    plat::DWORD written = 0;
    EXPECT_TRUE(port.Write(&start, 1, &written));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    released = Clock::now();
    return 0;
  });
  const auto started = [&] { return runner.with([](Instrument& i) { return i.starts() > 0; }); };
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!started() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(started());
  const uint64_t sent = runner.with([](Instrument& i) { return i.scansEmitted(); });
  const double seconds = std::chrono::duration<double>(Clock::now() - released).count();
  EXPECT_LE(sent, static_cast<uint64_t>(seconds * kRate) + 1)
      << "scans sent within " << seconds << " s of the start";
}

TEST_F(PortRunnerTest, APortInUseBySomeoneElseCannotBeCreatedTwice) {
  PortRunner first(11, *profileFor('G'));
  ASSERT_TRUE(first.ok());
  PortRunner second(11, *profileFor('G'));
  EXPECT_FALSE(second.ok());
}

}  // namespace
}  // namespace kx::sim
