// The configuration instruments: every command at its fixed length with its answer, NUL and CR
// on the link, the memory map round trip, the card, the clock, the firmware loader, the faults
// tests commit, and the same instrument over a pty on COMn and over TCP.
#include "sim/unit_instrument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/adapters.h"
#include "platform/serial_port.h"
#include "sim/testing/port_folder.h"
#include "platform/socket.h"
#include "sim/port_runner.h"
#include "sim/tcp_link.h"

namespace kx::sim {
namespace {

// Sends `command` over the connected socket and reads until `length` bytes came (or none come).
std::string Exchange(plat::Socket& host, const std::string& command, size_t length) {
  if (host.send(command.data(), static_cast<int>(command.size())) != static_cast<int>(command.size())) return "";
  std::string reply;
  while (reply.size() < length) {
    char buffer[64];
    const int n = host.recv(buffer, sizeof buffer, 5000);
    if (n <= 0) break;
    reply.append(buffer, static_cast<size_t>(n));
  }
  return reply;
}

const std::string kNul(1, '\0');

std::string feed(UnitInstrument& unit, const std::string& bytes) {
  std::vector<uint8_t> out;
  unit.receive({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out);
  return std::string(out.begin(), out.end());
}

UnitConfig standAlone913() {
  UnitConfig c;
  c.modelCode = 913;
  c.firmware = "0207";
  c.serialNumber = "A1B2C3D4";
  c.highRate = true;
  c.description = "Boiler room";
  c.standAlone = true;
  return c;
}

TEST(UnitInstrumentTest, EveryCommandAtItsFixedLengthGetsItsAnswer) {
  struct Case {
    std::string command;
    std::string answer;
    std::string before = "";  // a command sent first
  };
  const Case cases[] = {
      {"A0", "VORNA 0913"},
      {"A1", "0913"},
      {"A2", "0207"},
      {"A5", "0"},
      {"A7", "Boiler room     "},
      {"N0", "A1B2C3D401"},
      {"V0", "0913 0207"},
      {"E06C0", ""},
      {"Y0002", "0CF001", "E06C0"},  // firmware byte 207 and the stand-alone flag
      {"y0002", "Bo", "E06B0"},
      {"W0041", ""},
      {"GG", ""},
      {"G0", ""},
      {"RR", ""},
      {"d3F", ""},
      {"Z0", "4096 0 0 0 0 0"},
      {"Z3", "0 3 4 0"},
      {"Z4", "255 1700000000"},
      {"Z5", "1"},
      {"s3", ""},
      {"s0", ""},
      {"FX", "V"},
      {"e00000200", ""},
      {"Q0", "3/7/2024 9:5:2"},
      {"I2403", ""},
      {"J0709", ""},
      {"K0502", ""},
      {"L000001", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    UnitInstrument unit(standAlone913());
    unit.card().present = true;
    unit.card().freeSpace = 4096;
    unit.card().rateDivider = 3;
    unit.card().channels = 4;
    unit.card().burstCounter = 255;
    unit.card().oldestData = 1700000000;
    unit.setClock(1709802302);  // 2024-03-07 09:05:02 UTC
    if (!c.before.empty()) feed(unit, kNul + c.before);
    // One character short, the command is only echoed; NUL drops it and the full command runs.
    const std::string shortened = c.command.substr(0, c.command.size() - 1);
    EXPECT_EQ(feed(unit, kNul + shortened), shortened);
    EXPECT_EQ(feed(unit, kNul + c.command), c.command + c.answer);
    ASSERT_FALSE(unit.commands().empty());
    EXPECT_EQ(unit.commands().back(), c.command);
  }
}

TEST(UnitInstrumentTest, BlockReadsReturnALeadingByteAndTheImageAndAdvance) {
  UnitInstrument unit(standAlone913());
  unit.card().present = true;
  unit.card().image.assign(1024 + 16, 0);
  for (size_t i = 0; i < unit.card().image.size(); ++i) unit.card().image[i] = static_cast<uint8_t>(i * 7);
  feed(unit, kNul + "e00000200");
  const std::string first = feed(unit, kNul + "m0");
  ASSERT_EQ(first.size(), 2u + 513u);
  EXPECT_EQ(first[2], '0');
  EXPECT_EQ(static_cast<uint8_t>(first[3]), static_cast<uint8_t>(512 * 7));
  const std::string second = feed(unit, kNul + "m0");  // the next block: 16 bytes, then zeros
  EXPECT_EQ(static_cast<uint8_t>(second[3 + 15]), static_cast<uint8_t>((1024 + 15) * 7));
  EXPECT_EQ(second[3 + 16], '\0');
}

TEST(UnitInstrumentTest, NulIsNotEchoedCrIsEchoedAndEndsWhatIsInProgress) {
  UnitInstrument unit(standAlone913());
  EXPECT_EQ(feed(unit, kNul + "A1\r"), "A10913\r");      // the CR's echo follows the answer
  EXPECT_EQ(feed(unit, kNul + "E06\rB0"), "E06\rB0");    // CR drops "E06"; "B0" starts nothing
  EXPECT_EQ(feed(unit, "?A1"), "?A10913");               // an unknown character is only echoed
  EXPECT_EQ(feed(unit, kNul + "L0901\r"), "L0901\r");    // a short scan-list entry ends at CR
  EXPECT_EQ(unit.scanListEntries(), std::vector<std::string>{"L0901"});
  EXPECT_EQ(unit.transcript().front(), 0);
}

TEST(UnitInstrumentTest, MemoryRoundTripAndTheDescriptionItAnswers) {
  UnitInstrument unit(standAlone913());
  const std::string text = "Pump station 7  ";
  std::string writes = kNul + "E06B0";
  for (unsigned char ch : text) {
    char command[8];
    std::snprintf(command, sizeof command, "W00%02X", ch);
    writes += kNul + command;
  }
  feed(unit, writes);
  EXPECT_EQ(feed(unit, kNul + "E06B0" + kNul + "y0010"), "E06B0y0010" + text);
  EXPECT_EQ(feed(unit, kNul + "A7"), "A7" + text);
  EXPECT_EQ(feed(unit, kNul + "E06B0" + kNul + "Y0002"), "E06B0Y0002" "050" "075");
  // Every address of the 64 KB is a byte of its own; the address wraps at the end.
  EXPECT_EQ(feed(unit, kNul + "EFFFF" + kNul + "W00AB" + kNul + "y0001"), "EFFFFW00ABy0001" + std::string(1, '\0'));
  EXPECT_EQ(feed(unit, kNul + "EFFFF" + kNul + "y0001"), "EFFFFy0001\xAB");
  EXPECT_EQ(feed(unit, kNul + "E06A4" + kNul + "y0008"), "E06A4y0008" + std::string("\0\x80\0\x80\0\x80\0\x80", 8));
}

TEST(UnitInstrumentTest, ModelsDifferInWhatTheyAnswer) {
  struct Case {
    int model;
    std::string firmware;
    std::string a5, a7, z5;
  };
  const Case cases[] = {
      {913, "0207", "0", "Test instrument ", "0"},
      {918, "0204", "0", "", "0"},  // no "A7" before firmware 2.05
      {4180, "12", "", "", "0"},
      {4070, "1A", "", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    UnitConfig config;
    config.modelCode = c.model;
    config.firmware = c.firmware;
    UnitInstrument unit(config);
    EXPECT_EQ(feed(unit, kNul + "A2"), "A2" + c.firmware);
    EXPECT_EQ(feed(unit, kNul + "A5"), "A5" + c.a5);
    EXPECT_EQ(feed(unit, kNul + "A7"), "A7" + c.a7);
    EXPECT_EQ(feed(unit, kNul + "Z5"), "Z5" + c.z5);
  }
}

TEST(UnitInstrumentTest, CardRecordingAndFormatFollowTheCard) {
  UnitInstrument unit(standAlone913());
  EXPECT_EQ(feed(unit, kNul + "Z0"), "Z00 0 0 0 0 0");
  EXPECT_EQ(feed(unit, kNul + "s3" + kNul + "A5"), "s3A50");  // no card: nothing starts
  EXPECT_EQ(feed(unit, kNul + "FX"), "FXX");
  unit.card().present = true;
  unit.card().freeSpace = 2048;  // full
  EXPECT_EQ(feed(unit, kNul + "s3" + kNul + "A5"), "s3A50");
  unit.card().freeSpace = 1 << 20;
  EXPECT_EQ(feed(unit, kNul + "s3" + kNul + "A5"), "s3A51");
  // The factory configuration's file: its header and the first scan of one channel.
  EXPECT_EQ(feed(unit, kNul + "Z0"), "Z01048576 1538 0 1 1 0");
  EXPECT_EQ(feed(unit, kNul + "s0" + kNul + "A5"), "s0A50");
  EXPECT_EQ(feed(unit, kNul + "Z0"), "Z01047038 0 0 0 0 0");
  EXPECT_EQ(feed(unit, kNul + "FX" + kNul + "Z0"), "FXVZ01048576 0 0 0 0 0");  // the file's space is free again
  unit.card().locked = true;
  EXPECT_EQ(feed(unit, kNul + "FX"), "FXX");
  unit.setErrorState(true);
  EXPECT_EQ(feed(unit, kNul + "A5"), "A5X");
}

TEST(UnitInstrumentTest, ClockIsSetFieldByFieldAndKeepsRunning) {
  UnitInstrument unit(standAlone913());
  unit.setClock(0);
  feed(unit, kNul + "I2402" + kNul + "J2923" + kNul + "K5958");
  EXPECT_EQ(feed(unit, kNul + "Q0"), "Q02/29/2024 23:59:58");
  std::vector<uint8_t> none;
  unit.advance(2500, none);
  EXPECT_EQ(feed(unit, kNul + "Q0"), "Q03/1/2024 0:0:0");
  feed(unit, kNul + "J3100" + kNul + "I2404");  // there is no 31 April: the clock stays
  EXPECT_EQ(feed(unit, kNul + "Q0"), "Q03/31/2024 0:0:0");
}

TEST(UnitInstrumentTest, FirmwareLoaderAcknowledgesLinesUntilTheEndRecord) {
  UnitInstrument unit(standAlone913());
  EXPECT_EQ(feed(unit, kNul + "bL\r"), "bL\r\x11");
  EXPECT_TRUE(unit.inLoader());
  EXPECT_EQ(feed(unit, ":0400000012345678E4\r"), ":0400000012345678E4\r\x11");
  EXPECT_EQ(feed(unit, kNul + "A1\r"), "A1\r\x11");  // NUL ignored, no commands in the loader
  EXPECT_EQ(feed(unit, ":00000001FF\r"), ":00000001FF\r\x11");
  EXPECT_FALSE(unit.inLoader());
  EXPECT_EQ(feed(unit, kNul + "A1"), "A10913");
  EXPECT_EQ(unit.loaderLines(), (std::vector<std::string>{":0400000012345678E4", "A1", ":00000001FF"}));
}

TEST(UnitInstrumentTest, FaultsActOnTheCommandsTheyName) {
  UnitInstrument unit(standAlone913());
  unit.faults().add({.kind = FaultKind::MuteAfterEcho, .letter = 'A', .argument = '1', .times = 1});
  unit.faults().add({.kind = FaultKind::CutReply, .letter = 'N', .argument = '0', .times = 1, .count = 4});
  unit.faults().add({.kind = FaultKind::ReplaceReply, .letter = 'A', .argument = '2', .times = 1, .bytes = "XXXX"});
  unit.faults().add({.kind = FaultKind::StrayBeforeEcho, .letter = 'm', .times = 1, .bytes = "??"});
  EXPECT_EQ(feed(unit, kNul + "A1\r"), "A1");  // mute until the next NUL: not even the CR
  EXPECT_EQ(feed(unit, kNul + "A1"), "A10913");
  EXPECT_EQ(feed(unit, kNul + "N0"), "N0A1B2");
  EXPECT_EQ(feed(unit, kNul + "A2" + kNul + "A2"), "A2XXXXA20207");
  EXPECT_EQ(feed(unit, kNul + "m0").substr(0, 5), "??m00");
}

class UnitInstrumentLinkTest : public ::testing::Test {
 protected:
  PortFolder ports_;
};

TEST_F(UnitInstrumentLinkTest, AnswersOverAPtyOnComNAndOverTcp) {
  EngineRunner<UnitInstrument> serial(12, standAlone913());
  ASSERT_TRUE(serial.ok());
  plat::SerialPort port = plat::SerialPort::Open("COM12");
  ASSERT_TRUE(port);
  port.SetTimeouts({plat::MAXDWORD, plat::MAXDWORD, 200, 0, 200});
  const std::string command = kNul + "A1\r";
  plat::DWORD written = 0;
  ASSERT_TRUE(port.Write(command.data(), static_cast<plat::DWORD>(command.size()), &written));
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (got.size() < 7 && std::chrono::steady_clock::now() < deadline) {
    char buffer[64];
    plat::DWORD n = 0;
    if (!port.Read(buffer, sizeof buffer, &n)) break;
    got.append(buffer, n);
  }
  EXPECT_EQ(got, "A10913\r");

  ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  {
    TcpEngineRunner<UnitInstrument> tcp(0, standAlone913());
    ASSERT_TRUE(tcp.ok());
    plat::Socket host = plat::Socket::Tcp();
    ASSERT_TRUE(host.connect({plat::INADDR_LOOPBACK_HOST, tcp.port()}, 5000));
    EXPECT_EQ(Exchange(host, command, 7), "A10913\r");
  }
  plat::WSACleanup();
}

// A host that binds its socket to one of this computer's adapters before it connects (as the
// device manager does, once per adapter) is on this computer too: the loopback instrument serves it.
TEST(UnitInstrumentLink, AHostBoundToAnAdapterOfThisComputerIsServed) {
  std::vector<uint32_t> own;
  for (const plat::NetworkAdapter& adapter : plat::ListNetworkAdapters())
    for (const plat::NetworkAdapter::Address& address : adapter.addresses) own.push_back(address.ip);
  if (own.empty()) GTEST_SKIP() << "this computer has no adapter beside loopback";
  ASSERT_EQ(plat::WSAStartup(0x0202), 0);
  {
    TcpEngineRunner<UnitInstrument> tcp(0, UnitConfig{});
    ASSERT_TRUE(tcp.ok());
    plat::Socket host = plat::Socket::Tcp();
    ASSERT_TRUE(host.bind({own.front(), 0}));
    ASSERT_TRUE(host.connect({plat::INADDR_LOOPBACK_HOST, tcp.port()}, 5000));
    const std::string command = "A1\r";
    EXPECT_EQ(Exchange(host, command, 7), "A10913\r");
  }
  plat::WSACleanup();
}

}  // namespace
}  // namespace kx::sim
