// The stand-alone logger's exchanges with the simulated instrument: scan state, revision, the
// clock commands, the remote bytes' read-modify-write and the digital lines per model.
#include "devicemanager/standalone/logger_instrument.h"

#include <gtest/gtest.h>

#include "devicemanager/globals/number_text.h"
#include "devicemanager/logger/clock_set.h"
#include "devicemanager/standalone/tests/standalone_fixture.h"

namespace kx::dm::test {
namespace {

using namespace std::chrono;

using LoggerInstrument = StandaloneFixture;

TEST_F(LoggerInstrument, ScanStateAndRevision) {
  SerialUnit& unit = serialLogger(kModel913, "0206");
  const LoggerLink link{*transport_, queries_, PORT_SERIAL};
  EXPECT_EQ(GetScanState(link), 0);
  unit.with([](sim::UnitInstrument& i) { i.setRecording(true); return 0; });
  EXPECT_EQ(GetScanState(link), 1);
  unit.with([](sim::UnitInstrument& i) { i.setErrorState(true); return 0; });
  // Recording is still switched on from the step above, so this also checks that the error state
  // wins over a running scan: -1, not 1.
  EXPECT_EQ(GetScanState(link), -1);  // "X"

  KX_913 config;
  EXPECT_EQ(ReadRevisionA2(link, config), RevisionRead::read);
  // The revision text "0206" is kept as a plain decimal number, without its leading zero.
  EXPECT_EQ(config.firmwareRevision, 206);
}

TEST_F(LoggerInstrument, AFourDigitModelsRevisionEndsTheOpeningSilently) {
  serialLogger(4180, "12");
  KX_913 config;
  // A two-digit revision from a 4180 must give its own result, distinct from `read`, so that a
  // caller can tell the two apart.
  EXPECT_EQ(ReadRevisionA2({*transport_, queries_, PORT_SERIAL}, config), RevisionRead::silent);
}

TEST_F(LoggerInstrument, ClockCommandsSetTheInstrumentToTheInstant) {
  SerialUnit& unit = serialLogger(kModel913);
  const LoggerLink link{*transport_, queries_, PORT_SERIAL};
  // Starting at the epoch puts the clock decades away from the instant, so the range check below
  // can pass only if the commands took effect.
  unit.with([](sim::UnitInstrument& i) { i.setClock(0); return 0; });
  const sys_seconds instant = sys_days{2024y / March / 5} + 7h + 8min + 9s;
  SetInstrumentClock(link, instant);
  const int64_t set = unit.with([](sim::UnitInstrument& i) { return i.clock(); });
  EXPECT_GE(set, instant.time_since_epoch().count());
  EXPECT_LE(set, instant.time_since_epoch().count() + 2);  // the instrument's clock runs on
  const auto read = ParseInstrumentTime(ReadInstrumentClock(link));
  ASSERT_TRUE(read);
  // Only the upper bound is checked here; the lower one comes from the clock value taken before
  // this read.
  EXPECT_LE(*read - instant, 2s);
}

TEST_F(LoggerInstrument, RemoteOptionsRewriteOnlyTheRemoteBits) {
  struct Case {
    std::uint8_t startStopIn, eventIn;
    RemoteChoices choices;
    std::uint8_t startStopOut, eventOut;
  };
  SerialUnit& unit = serialLogger(kModel913);
  const LoggerLink link{*transport_, queries_, PORT_SERIAL};
  // The start/stop byte gives up its top two bits and the event byte its low two; the rest must
  // survive. In the first case 0x21 keeps 0x21 and gains 0xC0, giving 0xE1. In the second 0xFF
  // drops to 0x3F, and 0xF0 becomes 0xF2. Bit 0 of the event byte is inverted: set means events
  // are off.
  for (const Case& c : {Case{0x21, 0x00, {true, true, false, false}, 0xE1, 0x01},
                        Case{0xFF, 0xF0, {false, false, true, true}, 0x3F, 0xF2}}) {
    unit.with([&](sim::UnitInstrument& i) {
      i.memory()[0x0617] = c.startStopIn;
      i.memory()[0x05F5] = c.eventIn;
      return 0;
    });
    const std::optional<std::uint8_t> options = WriteRemoteOptions(link, c.choices);
    const auto image = memory(unit);
    EXPECT_EQ(image[0x0617], c.startStopOut);
    EXPECT_EQ(image[0x05F5], c.eventOut);
    // The returned byte packs both pairs of remote bits: 0xC0 | 0x01 = 0xC1 for the first case,
    // 0x00 | 0x02 = 0x02 for the second.
    EXPECT_EQ(options, (c.startStopOut & 0xC0) | (c.eventOut & 3));
  }
}

TEST_F(LoggerInstrument, DigitalSetupPerModel) {
  {
    SerialUnit& unit = serialLogger(kModel913);
    const LoggerLink link{*transport_, queries_, PORT_SERIAL};
    EXPECT_EQ(ReadDigitalByte(link, 0x0610), 0xFF);  // the instrument's default direction
    WriteDigitalSetup(link, kModel913, 0x3C, 0x81);
    const auto image = memory(unit);
    EXPECT_EQ(image[0x0610], 0x3C);
    EXPECT_EQ(image[0x0611], 0x81);
    // One commit covers both bytes.
    EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.commits(); }), 1);  // "G0"
  }
  // The block above confines `unit` and `link`, so neither can be used once the first instrument
  // is dropped.
  serial_.reset();
  SerialUnit& unit = serialLogger(4180, "12");
  const auto before = memory(unit);
  WriteDigitalSetup({*transport_, queries_, PORT_SERIAL}, 4180, 0x15, 0xFF);
  EXPECT_EQ(unit.with([](sim::UnitInstrument& i) { return i.digitalDirection(); }), 0x15);
  EXPECT_EQ(memory(unit), before);  // no memory writes for this model
  EXPECT_NE(transcript(unit).find("d15"), std::string::npos);
}

TEST_F(LoggerInstrument, GainRangeSetIsReadAsADecimalNumber) {
  SerialUnit& unit = serialLogger(kModel913);
  const LoggerLink link{*transport_, queries_, PORT_SERIAL};
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x060D] = 1; return 0; });
  EXPECT_EQ(ReadGainRangeSet(link), 1);
  unit.with([](sim::UnitInstrument& i) { i.memory()[0x060D] = 0x0A; return 0; });
  // A non-decimal digit must throw, not come back as 10.
  EXPECT_THROW(ReadGainRangeSet(link), ConversionError);  // "00A"
}

}  // namespace
}  // namespace kx::dm::test
