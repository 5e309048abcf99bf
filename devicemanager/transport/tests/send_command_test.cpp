// SendCommand against the simulated instruments over a pty and over TCP: every reply mode with
// the bytes it puts on the wire, the waits that end without a reply, short replies, stray bytes
// before the echo, the pause before "FX", the port left as it was found, the logs, and handlers
// that cannot interleave two exchanges.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "testing/devicemanager/desk_fixture.h"
#include "ui/tests/support/test_window.h"
#include "ui/window/message_queue.h"

namespace kx::dm::test {
namespace {

using Clock = std::chrono::steady_clock;
using sim::Fault;
using sim::FaultKind;

sim::UnitConfig unit913() {
  sim::UnitConfig c;
  c.serialNumber = "A1B2C3D4";
  c.highRate = true;
  return c;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

const std::string kLoaderStart("\0bL", 3);  // the firmware loader's start, a mode-3 command

struct ModeCase {
  const char* command;
  int16_t mode;
  std::string reply;
  std::string wire;  // what the instrument received, NUL as "~"
};

// The same table holds over both transports (mode 3 is the firmware loader's line exchange).
const ModeCase kModeCases[] = {
    {"A1", -4, "0913", "~A1"},
    {"N0", -10, "A1B2C3D401", "~N0"},
    {"V0", 0, "0913 0207", "~V0\r"},
    {"E06C1", 0, "", "~E06C1\r"},
    {"A0", 1500, "VORNA 0913", "~A0"},
    {"Z5", 500, "0", "~Z5"},
};

class SendCommandTest : public DeskFixture {};

TEST_F(SendCommandTest, EveryModeOverSerial) {
  SerialUnit& unit = serialUnit(unit913());
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.command);
    unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
    EXPECT_EQ(transport_->SendCommand(c.command, c.mode, PORT_SERIAL), c.reply);
    EXPECT_EQ(transcript(unit), c.wire);
    EXPECT_FALSE(comm_->PortOpen());  // opened for the command and closed again
  }
  // Mode 3: no NUL; the wait ends at the DC1 that acknowledges the line.
  transport_->SendCommand(kLoaderStart, 3, PORT_SERIAL);
  unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
  transport_->SendCommand(":00000001FF", 3, PORT_SERIAL);
  EXPECT_EQ(transcript(unit), ":00000001FF\r");
  EXPECT_TRUE(transport_->LastReplyAcknowledged());
  EXPECT_FALSE(unit.with([](sim::UnitInstrument& i) { return i.inLoader(); }));
  // Unused modes send nothing.
  unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
  EXPECT_EQ(transport_->SendCommand("A1", 7, PORT_SERIAL), "");
  EXPECT_EQ(transcript(unit), "");
}

TEST_F(SendCommandTest, EveryModeOverTcp) {
  TcpUnit& unit = tcpUnit(unit913());
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.command);
    unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
    EXPECT_EQ(transport_->SendCommand(c.command, c.mode, PORT_TCP), c.reply);
    EXPECT_EQ(transcript(unit), c.wire);
  }
  transport_->SendCommand(kLoaderStart, 3, PORT_TCP);
  unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
  // The echo is stripped and the text up to DC1 is the reply (here the line's CR echo).
  EXPECT_EQ(transport_->SendCommand(":00000001FF", 3, PORT_TCP), "\r");
  EXPECT_EQ(transcript(unit), ":00000001FF\r");
  EXPECT_TRUE(transport_->LastReplyAcknowledged());
  transport_->SendCommand("A1", -4, PORT_TCP);
  EXPECT_FALSE(transport_->LastReplyAcknowledged());  // only a mode-3 reply is acknowledged
  EXPECT_TRUE(xport_.Connected());  // never connected or disconnected here
}

TEST_F(SendCommandTest, SerialEchoWithoutAnswerEndsAfterItsPolls) {
  SerialUnit& unit = serialUnit(unit913());
  unit.with([](sim::UnitInstrument& i) { i.faults().add({.kind = FaultKind::MuteAfterEcho, .letter = 'V', .times = 1}); });
  const auto start = Clock::now();
  EXPECT_EQ(transport_->SendCommand("V0", 0, PORT_SERIAL), "");
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(5000));  // 500 polls of 10 ms
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_EQ(transport_->SendCommand("V0", 0, PORT_SERIAL), "0913 0207");  // the NUL ended the silence
}

TEST_F(SendCommandTest, SerialShortAnswerGivesWhatArrivedAfterTheEcho) {
  SerialUnit& unit = serialUnit(unit913());
  unit.with([](sim::UnitInstrument& i) {
    i.faults().add({.kind = FaultKind::CutReply, .letter = 'N', .times = 1, .count = 4});
  });
  EXPECT_EQ(transport_->SendCommand("N0", -10, PORT_SERIAL), "A1B2");  // six characters arrived
}

TEST_F(SendCommandTest, SerialLineRepliesLoseTheirTrailingControlsAndThePortIsLeftAsFound) {
  SerialUnit& unit = serialUnit(unit913());
  unit.with([](sim::UnitInstrument& i) {
    i.faults().add({.kind = FaultKind::ReplaceReply, .letter = 'V', .times = 1, .bytes = "ok  \r\n"});
  });
  transport_->OpenSerialIfClosed(kComPort);
  ASSERT_TRUE(comm_->PortOpen());
  EXPECT_EQ(transport_->SendCommand("V0", 0, PORT_SERIAL), "ok");
  EXPECT_TRUE(comm_->PortOpen());  // the caller's open port stays open
  comm_->Close();
  EXPECT_EQ(transport_->SendCommand("A1", -4, PORT_SERIAL), "0913");
  EXPECT_FALSE(comm_->PortOpen());
}

TEST_F(SendCommandTest, SerialPortOutsideTheRangeSendsNothingAndAMissingPortRaises) {
  SerialUnit& unit = serialUnit(unit913());
  for (int32_t port : {0, 100, -1}) {
    state_.CurrentComPort = port;
    EXPECT_EQ(transport_->SendCommand("A1", -4, PORT_SERIAL), "");
  }
  EXPECT_EQ(transcript(unit), "");
  state_.CurrentComPort = 9;
  EXPECT_THROW(transport_->SendCommand("A1", -4, PORT_SERIAL), EComError);
  EXPECT_FALSE(transport_->exchanging());
}

TEST_F(SendCommandTest, TcpFindsTheEchoAfterStrayBytes) {
  TcpUnit& unit = tcpUnit(unit913());
  unit.with([](sim::UnitInstrument& i) {
    i.card().present = true;
    i.card().image.assign(512, 0);
    for (int k = 0; k < 512; ++k) i.card().image[k] = static_cast<uint8_t>(k);
    i.faults().add({.kind = FaultKind::StrayBeforeEcho, .letter = 'm', .times = 1, .bytes = "\x05\x06"});
  });
  transport_->SendCommand("e00000000", 0, PORT_TCP);
  const std::string block = transport_->SendCommand("m0", -513, PORT_TCP);
  ASSERT_EQ(block.size(), 513u);
  EXPECT_EQ(block[0], '0');
  EXPECT_EQ(static_cast<uint8_t>(block[512]), 255);
  EXPECT_EQ(transport_->SendCommand("A1", -4, PORT_TCP), "0913");  // nothing left over
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(SendCommandTest, TcpPausesBeforeFormatAndReportsLostData) {
  TcpUnit& unit = tcpUnit(unit913());
  unit.with([](sim::UnitInstrument& i) {
    i.card().present = true;
    i.faults().add({.kind = FaultKind::CutReply, .letter = 'A', .argument = '1', .times = 1, .count = 0});
  });
  const auto start = Clock::now();
  EXPECT_EQ(transport_->SendCommand("FX", -1, PORT_TCP), "V");
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(1000));
  // Only the echo came: fewer characters than the reply's length in all.
  EXPECT_EQ(transport_->SendCommand("A1", -4, PORT_TCP), "");
  ASSERT_EQ(host_.boxes().size(), 1u);
  EXPECT_EQ(host_.boxes()[0].request.text, "Data Lost 2 4");
  EXPECT_EQ(host_.boxes()[0].request.caption, "");
}

TEST_F(SendCommandTest, TcpWaitsAreBoundedWhenTheInstrumentFallsSilent) {
  TcpUnit& unit = tcpUnit(unit913());
  unit.with([](sim::UnitInstrument& i) { i.faults().add({.kind = FaultKind::MuteAfterEcho}); });
  struct Case {
    const char* command;
    int16_t mode;
  };
  for (const Case& c : {Case{"V0", 0}, Case{"A1", -4}, Case{"Z0", 30}, Case{"\0bL", 3}}) {
    SCOPED_TRACE(c.command);
    const auto start = Clock::now();
    transport_->SendCommand(c.command, c.mode, PORT_TCP);  // the echoes left over come first next time
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(transport_->LastReplyAcknowledged());
  }
  // A dropped connection ends a DC1 wait at once.
  unit.resetConnection();
  const auto start = Clock::now();
  EXPECT_EQ(transport_->SendCommand(kLoaderStart, 3, PORT_TCP), "");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

TEST_F(SendCommandTest, DebugLogIsTheSameForTheSameExchanges) {
  std::string logs[2];
  for (std::string& text : logs) {
    tcpUnit(unit913());
    state_.LogMode = LOG_DEBUG;
    log_.Open(LOG_DEBUG, folder());
    transport_ = std::make_unique<CommandTransport>(state_, *comm_, xport_, log_);
    transport_->SendCommand("A1", -4, PORT_TCP);
    transport_->SendCommand("V0", 0, PORT_TCP);
    transport_->SendCommand(kLoaderStart, 3, PORT_TCP);
    transport_->SendCommand(":00000001FF", 3, PORT_TCP);
    log_.Close();
    text = readFile(folder() + "Debug913.log");
    // The measured delays are the one thing that differs between runs.
    for (size_t delay = text.find("Delay "); delay != std::string::npos; delay = text.find("Delay ", delay + 1))
      text.replace(delay + 6, text.find('\r', delay) - delay - 6, "<s>");
  }
  EXPECT_EQ(logs[0], logs[1]);
  EXPECT_EQ(logs[0],
            "Length: -4\r\nWriteXport \r\nAA1100913\r\n"
            "Length: 0\r\nWriteXport \r\nBV0110913 0207\r\n"
            "Length: 3\r\nWriteXport \r\nDelay <s>\r\n" + kLoaderStart + "\r\n"
            "Length: 3\r\nWriteXport \r\nDelay <s>\r\n:00000001FF\r\r\n");
}

TEST_F(SendCommandTest, InstallLogHoldsWhatIsWrittenToTcpAndRawSerialWrites) {
  tcpUnit(unit913());
  serialUnit(unit913());
  log_.Open(LOG_INSTALL, folder());
  transport_->SendCommand("V0", 0, PORT_TCP);
  transport_->WriteSerialText("W00FF");  // the port is closed: logged, not written
  transport_->OpenSerialIfClosed(kComPort);
  transport_->WriteSerialText(std::string(1, '\0'));
  transport_->SendCommand("A1", -4, PORT_SERIAL);  // serial commands are not logged
  log_.Close();
  EXPECT_EQ(readFile(folder() + "Install913.log"), std::string("\0V0", 3) + "\r\nchr(13)\r\nW00FF\r\nchr(0)\r\n");
}

TEST_F(SendCommandTest, HandlersDoNotInterleaveExchanges) {
  SerialUnit& unit = serialUnit(unit913());
  std::string nested, held;
  using ui::WM_USER;
  ui::HWND window = ui::test::CreateTestWindow([&](ui::HWND, ui::UINT msg, ui::WPARAM, ui::LPARAM) -> ui::LRESULT {
    if (msg == WM_USER + 1) transport_->gate().Run([&] { held = transport_->SendCommand("A1", -4, PORT_SERIAL); });
    if (msg == WM_USER + 2) nested = transport_->SendCommand("A2", -4, PORT_SERIAL);  // past the gate
    return ui::test::kDefault;
  });
  std::string flags;
  transport_->gate().Run([&] {
    ui::PostMessage(window, WM_USER + 1, 0, 0);
    ui::PostMessage(window, WM_USER + 2, 0, 0);
    transport_->SendCommand("E06C1", 0, PORT_SERIAL);  // both messages arrive while this waits
    flags = transport_->SendCommand("Y0001", 0, PORT_SERIAL);
    EXPECT_TRUE(held.empty());
  });
  EXPECT_EQ(flags, "000");
  EXPECT_EQ(held, "0913");
  EXPECT_EQ(nested, "");
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commands(); }),
            (std::vector<std::string>{"E06C1", "Y0001", "A1"}));
  ui::DestroyWindow(window);
}

}  // namespace
}  // namespace kx::dm::test
