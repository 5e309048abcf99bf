// The device queries against the simulated instruments: firmware revisions per model, the retry
// rule and its one message, flags and status per model and state, descriptions by firmware, and
// device-memory reads and writes with the bytes they put on the wire.
#include "devicemanager/devices/device_queries.h"

#include <gtest/gtest.h>

#include <functional>

#include "testing/devicemanager/desk_fixture.h"

namespace kx::dm::test {
namespace {

using sim::Fault;
using sim::FaultKind;

// Drives the device queries against simulated serial and TCP instruments and checks both what a
// query returns and which commands reached the instrument. A test describes a unit with config,
// starts it through serialUnit or tcpUnit, calls a query and then reads the unit's command list or
// transcript. Queries that are given a table index find the model in that entry of table_, so the
// entry is filled before the call. Error messages end up in host_, whose boxes show whether a
// failure was reported.
class DeviceQueriesTest : public DeskFixture {
 protected:
  DeviceQueries queries_{*transport_, table_};
  DeviceTable table_;

  // The lambda returns by value, so the caller gets a snapshot that later commands do not change.
  // The template lets serial and TCP units share the helper.
  template <typename Runner>
  static std::vector<std::string> commands(Runner& unit) {
    return unit.with([](sim::UnitInstrument& i) { return i.commands(); });
  }
  template <typename Runner>
  static void clear(Runner& unit) {
    unit.with([](sim::UnitInstrument& i) { i.clearObservations(); });
  }
  // All units share one serial number and one description unless a test changes them. The
  // description has 14 characters, so a 16-byte memory read of it ends in two blanks.
  sim::UnitConfig config(int model, const std::string& firmware) {
    sim::UnitConfig c;
    c.modelCode = model;
    c.firmware = firmware;
    c.serialNumber = "A1B2C3D4";
    c.description = "Pump station 7";
    return c;
  }
};

TEST_F(DeviceQueriesTest, FirmwareRevisionByModel) {
  struct Case {
    int model;
    std::string firmware;
    double revision;
    bool oldFirmware;  // remote storage switched off
  };
  // The digits are read by family: "1A" on a 4070 is hexadecimal 26 and gives 0.26, while "12" on
  // a 4180 is decimal and gives 12.0. On a 913 the revisions 2.05 and 2.06 lie on either side of
  // the remote storage limit.
  const Case cases[] = {
      {913, "0207", 2.07, false}, {913, "0205", 2.05, true}, {913, "0206", 2.06, false},
      {918, "0311", 3.11, false}, {4180, "12", 12.0, false},  {4361, "05", 5.0, false},
      {4070, "1A", 0.26, false},  {4470, "FF", 2.55, false},
  };
  bool disabled = false;
  queries_.disableRemoteStorage = [&] { disabled = true; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    serialUnit(config(c.model, c.firmware));
    // The callback can only set the flag, so without this reset the 2.05 case would still show in
    // the 2.06 case after it.
    disabled = false;
    EXPECT_DOUBLE_EQ(queries_.GetFirmwareRev(kComPort, PORT_SERIAL, static_cast<int16_t>(c.model)), c.revision);
    EXPECT_EQ(disabled, c.oldFirmware);
    EXPECT_FALSE(comm_->PortOpen());
  }
  // Over TCP the address is not used.
  tcpUnit(config(919, "0204"));
  disabled = false;
  EXPECT_DOUBLE_EQ(queries_.GetFirmwareRev(0, PORT_TCP, 913), 2.04);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(DeviceQueriesTest, ThreeBadRepliesGiveOneMessage) {
  struct Case {
    int badReplies;
    int16_t model;
    size_t asked;
    size_t boxes;
  };
  log_.Open(LOG_DEBUG, folder());
  // Two bad replies are made good by the third attempt, so 913 comes back without a box. Three and
  // five bad replies look the same from outside: three attempts, model 0 and one box.
  for (const Case& c : {Case{2, 913, 3, 0}, Case{3, 0, 3, 1}, Case{5, 0, 3, 1}}) {
    SCOPED_TRACE(c.badReplies);
    TcpUnit& unit = tcpUnit(config(913, "0207"));
    unit.with([&](sim::UnitInstrument& i) {
      i.faults().add({.kind = FaultKind::ReplaceReply, .letter = 'A', .argument = '1', .times = c.badReplies, .bytes = "X913"});
    });
    // Boxes pile up in host_ over the cases, so each case compares the growth and not the total.
    const size_t before = host_.boxes().size();
    EXPECT_EQ(queries_.GetModel(PORT_TCP), c.model);
    EXPECT_EQ(commands(unit).size(), c.asked);
    EXPECT_EQ(host_.boxes().size() - before, c.boxes);
    if (c.boxes) {
      EXPECT_EQ(host_.boxes().back().request.text, "Error communicating with Device.");
      EXPECT_EQ(host_.boxes().back().request.caption, "");
    }
  }
  // Flags and descriptions follow the same rule.
  TcpUnit& unit = tcpUnit(config(913, "0207"));
  // The first fault spoils the "A5" query that GetFlags begins with. The second spoils "A1", which
  // GetDescription asks because it is given model 0.
  unit.with([](sim::UnitInstrument& i) {
    i.faults().add({.kind = FaultKind::ReplaceReply, .letter = 'A', .argument = '5', .bytes = "?"});
    i.faults().add({.kind = FaultKind::ReplaceReply, .letter = 'A', .argument = '1', .bytes = "??"});
  });
  table_.NextEntry()->modelCode = 913;
  EXPECT_EQ(queries_.GetFlags(0, PORT_TCP), 0);
  EXPECT_EQ(queries_.GetDescription(PORT_TCP, 0, 2.07), "");
  // Two boxes come from the loop above, one from GetFlags and one from GetDescription.
  EXPECT_EQ(host_.boxes().size(), 4u);
  log_.Close();
}

TEST_F(DeviceQueriesTest, FlagsAndStatusByModelAndState) {
  struct Case {
    int model;
    bool standAlone, recording, error;
    int32_t flags;
    int16_t status;
    std::vector<std::string> asked;  // by GetFlags
  };
  // "A5" decides how GetFlags goes on. An idle three-digit unit is then asked for one byte at
  // 06C1, a recording one gets its result from the "A5" reply alone, and an error state gives -1
  // for flags and status alike.
  const Case cases[] = {
      {913, true, false, false, 1, 0, {"A5", "E06C1", "Y0001"}},
      {915, false, false, false, 0, 0, {"A5", "E06C1", "Y0001"}},
      {918, true, true, false, 1, 1, {"A5"}},  // recording: no memory read
      {919, false, false, true, -1, -1, {"A5"}},
      {4180, false, false, false, 0, 0, {}},  // no flags, no status query
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    // Four-digit models report their firmware in two characters, the others in four.
    sim::UnitConfig cfg = config(c.model, c.model > 1000 ? "12" : "0207");
    cfg.standAlone = c.standAlone;
    SerialUnit& unit = serialUnit(cfg);
    unit.with([&](sim::UnitInstrument& i) {
      i.setRecording(c.recording);
      i.setErrorState(c.error);
    });
    // Emptying the table makes NextEntry hand out entry 0 again, the one both queries are asked
    // about.
    table_.Clear();
    table_.NextEntry()->modelCode = static_cast<int16_t>(c.model);
    table_.TakeEntry();
    EXPECT_EQ(queries_.GetFlags(0, PORT_SERIAL), c.flags);
    // The commands are compared before GetStatus runs, because its own query would be added to the
    // same list.
    EXPECT_EQ(commands(unit), c.asked);
    EXPECT_EQ(queries_.GetStatus(0, PORT_SERIAL), c.status);
  }
  EXPECT_TRUE(host_.boxes().empty());
}

TEST_F(DeviceQueriesTest, SerialNumberAndRateFlag) {
  sim::UnitConfig cfg = config(913, "0207");
  cfg.highRate = true;
  TcpUnit& unit = tcpUnit(cfg);
  EXPECT_EQ(queries_.GetSerialNumber(PORT_TCP), "A1B2C3D4");
  EXPECT_EQ(queries_.GetRateFlag(PORT_TCP), 1);
  unit.with([](sim::UnitInstrument& i) {
    // The two cuts serve one query each. GetSerialNumber accepts the six characters that arrive
    // and does not ask again, while GetRateFlag reports -1 for its shortened reply.
    i.faults().add({.kind = FaultKind::CutReply, .letter = 'N', .times = 2, .count = 6});
  });
  EXPECT_EQ(queries_.GetSerialNumber(PORT_TCP), "A1B2C3");
  EXPECT_EQ(queries_.GetRateFlag(PORT_TCP), -1);
}

TEST_F(DeviceQueriesTest, DescriptionByModelAndFirmware) {
  struct Case {
    int model;
    std::string firmware;
    int16_t modelGiven;  // 0: the query asks "A1" first
    double revision;
    std::string description;
    std::vector<std::string> asked;
  };
  // Below 2.05 the text is read from memory: address 06B0, then 0010, which is hexadecimal for 16
  // bytes. From 2.05 on "A7" delivers it. Four-digit models give their serial number in place of a
  // description. The revision is the caller's, so "A2" is never asked here.
  const Case cases[] = {
      {913, "0204", 913, 2.04, "Pump station 7", {"E06B0", "y0010"}},
      {913, "0205", 913, 2.05, "Pump station 7", {"A7"}},
      {918, "0207", 0, 2.07, "Pump station 7", {"A1", "A7"}},
      {4180, "12", 4180, 12.0, "A1B2C3D4", {"N0"}},
      {4070, "1A", 0, 0.26, "A1B2C3D4", {"A1", "N0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SerialUnit& unit = serialUnit(config(c.model, c.firmware));
    EXPECT_EQ(queries_.GetDescription(PORT_SERIAL, c.modelGiven, c.revision), c.description);
    EXPECT_EQ(commands(unit), c.asked);
  }
}

TEST_F(DeviceQueriesTest, DeviceMemoryBytesOnTheWire) {
  SerialUnit& unit = serialUnit(config(913, "0207"));
  // With true the bytes arrive as they are, one character each, and the count of 16 goes out as
  // hexadecimal 0010.
  MemoryRead read = queries_.ReadDeviceMemory("06B0", PORT_SERIAL, true, 16);
  EXPECT_EQ(transcript(unit), "~E06B0~y0010");
  EXPECT_EQ(read.length, 16);
  EXPECT_EQ(read.data, "Pump station 7  ");
  EXPECT_EQ(comm_->ReceiveMode, rmTERM);
  EXPECT_FALSE(comm_->PortOpen());

  // Forgets the read above, so that the next transcript holds the bytes of the write alone.
  clear(unit);
  // Each byte travels as its own W command with four hexadecimal digits, after one E command that
  // sets the start address.
  queries_.WriteDeviceMemory(std::string("\x01\xA5", 2), PORT_SERIAL, 2, 0x06C0);
  EXPECT_EQ(transcript(unit), "~E06C0\r~W0001\r~W00A5\r");
  // The address may be short and in lower case. With false every byte comes back as three
  // hexadecimal characters, so 01 A5 reads as "001" and "0A5".
  read = queries_.ReadDeviceMemory("6c0", PORT_SERIAL, false, 2);
  EXPECT_EQ(read.data, "0010A5");

  TcpUnit& tcp = tcpUnit(config(913, "0207"));
  read = queries_.ReadDeviceMemory("06B0", PORT_TCP, true, 16);
  EXPECT_EQ(read.data, "Pump station 7  ");
  // Over TCP the address command ends in CR even before a raw read; the serial transcript above
  // has none there.
  EXPECT_EQ(transcript(tcp), "~E06B0\r~y0010");
  // This is another instrument, so 06C0 still holds CF 00 and not the 01 A5 written over the
  // serial port.
  read = queries_.ReadDeviceMemory("06C0", PORT_TCP, false, 2);
  EXPECT_EQ(read.data, "0CF000");
}

// A dialog leaves the serial port open on its instrument; a query for another instrument must
// still reach that one, on every road a query takes to the port.
TEST_F(DeviceQueriesTest, AQueryReachesTheInstrumentOfItsPortWhenAnotherPortWasLeftOpen) {
  constexpr int kOtherPort = 3;
  // The other unit keeps the default texts while the own unit gets different ones, so an answer
  // from the wrong instrument would fail the comparison.
  SerialUnit other(kOtherPort, config(4180, "12"));
  ASSERT_TRUE(other.ok());
  sim::UnitConfig own = config(913, "0207");
  own.serialNumber = "00055555";
  own.description = "Mixer line 5";
  SerialUnit& unit = serialUnit(own);
  struct Case {
    const char* road;
    std::function<std::string()> query;
    std::string expected;  // what the instrument on COM5 answers
  };
  // Each road is wrapped to return text, so one loop can check them all. The revision passes
  // through std::to_string on both sides to get the same decimals.
  const Case cases[] = {
      {"SendCommand", [&] { return transport_->SendCommand("A1", -4, PORT_SERIAL); }, "0913"},
      {"GetSerialNumber", [&] { return queries_.GetSerialNumber(PORT_SERIAL); }, "00055555"},
      {"ReadDeviceMemory", [&] { return queries_.ReadDeviceMemory("06B0", PORT_SERIAL, true, 16).data; },
       "Mixer line 5    "},
      {"GetFirmwareRev",
       [&] { return std::to_string(queries_.GetFirmwareRev(kComPort, PORT_SERIAL, 913)); }, std::to_string(2.07)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    clear(unit);
    clear(other);
    state_.CurrentComPort = kOtherPort;
    transport_->OpenSerialIfClosed(kOtherPort);  // as "Status" leaves it for the instrument on COM3
    ASSERT_TRUE(comm_->PortOpenOn(kOtherPort));
    // From here the selected port and the open port differ, which is the state the query has to
    // cope with.
    state_.CurrentComPort = kComPort;
    EXPECT_EQ(c.query(), c.expected);
    EXPECT_EQ(transcript(other), "");
    EXPECT_NE(transcript(unit), "");
    // Closed here so that OpenSerialIfClosed really opens the other port in the next round.
    comm_->Close();
  }
}

// A long text read expects more characters than a 16-bit count holds.
TEST_F(DeviceQueriesTest, LongReadsComeWhole) {
  serialUnit(config(913, "0207"));
  // 12000 bytes at three characters each make 36000, more than the 32767 a signed 16-bit count can
  // hold.
  const MemoryRead read = queries_.ReadDeviceMemory("0000", PORT_SERIAL, false, 12000);
  EXPECT_EQ(read.length, 36000);
  // Byte 0x06B0 starts at character 1712 * 3 = 5136. The six characters there are 50 and 75, the
  // "Pu" of the description.
  EXPECT_EQ(read.data.substr(0x06B0 * 3, 6), "050075");
  EXPECT_EQ(read.data.substr(0x06C0 * 3, 6), "0CF000");
}

}  // namespace
}  // namespace kx::dm::test
