// Recordings over the Ethernet road at several rates and channel counts, from the start or after
// another rate typed in the Sample Rate or Maximum Sample Rate dialog or another channel list
// chosen, and after the instrument dropped its link and the device restart found it again: the
// closed file's header says as many scans a second as were stored, and as follow from the divisor
// the instrument was told and the frames averaged into each scan.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/status/alarms.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "acquisition/tests/support/stored_rate.h"

namespace kx::acq {
namespace {

struct AxisCase {
  const char* name;
  const char* code;  // the instance: 600-639 the T0 family, 640-669 the 91x series
  char family;
  unsigned channels;
  double scansPerSecond;  // the parameter file's default header asks for this
  std::uint16_t baudCode = 4800;  // of the parameter file: the program's maximum rate follows it
  const char* typedRate = nullptr;  // typed in the Sample Rate dialog after the start (scans a second)
  bool linkLost = false;  // then the link drops and the device restart reconnects before the Record
  bool firstInputDropped = false;  // the first input deselected in Channels after the start
  bool maximum = false;  // typedRate goes to the Maximum Sample Rate dialog (samples a second)
};

// Space on the channel grid's first cell (the focus starts there), then OK.
constexpr int kVkSpace = 0x20;

// Frames a second the instrument makes from what it was told: T0 divides its clock 14745600 by
// the "M" divisor, the 91x series its clock 14400 by its burst divisor, each for a whole scan.
double ToldFramesPerSecond(sim::Instrument& i, char family) {
  const double n = static_cast<double>(i.scanChannels().size());
  return family == ':' ? 14745600.0 / i.divisor() / n : 14400.0 / i.seriesBurstDivisor() / n;
}

class EthernetTimeAxis : public test::EthernetRoad, public ::testing::WithParamInterface<AxisCase> {
 protected:
  EthernetTimeAxis() : EthernetRoad(GetParam().code, GetParam().family) {}
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  bool storing() {
    const std::uint8_t flags = atomicControlFlags(cb()).load();
    return (flags & ControlFlag::RECORDING) && !(flags & ControlFlag::ARM);
  }
};

INSTANTIATE_TEST_SUITE_P(Families, EthernetTimeAxis,
                         ::testing::Values(AxisCase{"Colon2At100", "633", ':', 2, 100},
                                           AxisCase{"Colon4At30", "634", ':', 4, 30},
                                           AxisCase{"Colon1At450", "635", ':', 1, 450},
                                           AxisCase{"G2At100", "663", 'G', 2, 100},
                                           AxisCase{"G3At45", "664", 'G', 3, 45},
                                           AxisCase{"G1At600", "665", 'G', 1, 600},
                                           // Faster lines of the parameter file: higher maximum
                                           // rates, down to the smallest burst divisors.
                                           AxisCase{"Colon1At3000On115200", "636", ':', 1, 3000, 0xFFFF},
                                           AxisCase{"Colon4At1000On921600", "637", ':', 4, 1000, 0xFFFC},
                                           AxisCase{"Colon3At7On38400", "638", ':', 3, 7, 38400},
                                           AxisCase{"G2At2000On115200", "666", 'G', 2, 2000, 0xFFFF},
                                           AxisCase{"G1At14400On921600", "667", 'G', 1, 14400, 0xFFFC},
                                           // The extended-calibration 91x: its burst divisor
                                           // goes as "X" + (d - 1).
                                           AxisCase{"I2At100", "673", 'I', 2, 100},
                                           AxisCase{"I3At1000On115200", "674", 'I', 3, 1000, 0xFFFF},
                                           AxisCase{"I1At7200On921600", "675", 'I', 1, 7200, 0xFFFC},
                                           // Another rate after the start: the scan restarts at it.
                                           AxisCase{"Colon2At100Then30", "631", ':', 2, 100, 4800, "30"},
                                           AxisCase{"G2At100Then45", "668", 'G', 2, 100, 4800, "45"},
                                           AxisCase{"I2At100Then400", "676", 'I', 2, 100, 0xFFFF, "400"},
                                           // The device restart after a lost link starts the
                                           // instrument again with the rate in force.
                                           AxisCase{"Colon2At100Then30LinkLost", "632", ':', 2, 100, 4800, "30", true},
                                           AxisCase{"G2At100Then45LinkLost", "669", 'G', 2, 100, 4800, "45", true},
                                           // Another channel list after the start: the scan
                                           // restarts with it.
                                           AxisCase{"Colon3At100ThenChannels", "601", ':', 3, 100, 4800, nullptr, false, true},
                                           AxisCase{"I2At100ThenChannels", "677", 'I', 2, 100, 0xFFFF, nullptr, false, true},
                                           AxisCase{"Colon3At100ThenChannelsLinkLost", "604", ':', 3, 100, 4800, nullptr, true, true},
                                           AxisCase{"I3At100ThenChannelsLinkLost", "678", 'I', 3, 100, 0xFFFF, nullptr, true, true},
                                           // Another maximum sample rate: the burst divisor
                                           // changes, the rate stays.
                                           AxisCase{"Colon2At100ThenMaximum600", "605", ':', 2, 100, 4800, "600", false, false, true},
                                           AxisCase{"I2At100ThenMaximum900", "679", 'I', 2, 100, 0xFFFF, "900", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(EthernetTimeAxis, TheHeadersScansPerSecondAreThoseStoredAndThoseTheInstrumentWasTold) {
  const AxisCase& c = GetParam();
  test::InstrumentSetup setup;
  setup.channels = c.channels;
  setup.sampleInterval = 1.0 / c.scansPerSecond;
  setup.baudCode = c.baudCode;
  if (c.typedRate) {
    answers_ = c.maximum ? test::Answer("MAXRATEBOX", {ui::test::Type(kMaxRateEdit, c.typedRate), ui::test::Click(ui::IDOK)})
                         : test::Answer("SAMPLERATEBOX", {ui::test::Type(kRateEdit, c.typedRate), ui::test::Click(ui::IDOK)});
  }
  if (c.firstInputDropped) {
    answers_ = test::Answer("CHANSELBOX", {"key:" + std::to_string(kVkSpace), ui::test::Click(ui::IDOK)});
  }
  const unsigned channels = c.channels - (c.firstInputDropped ? 1 : 0);
  ASSERT_NO_FATAL_FAILURE(prepare(0, setup));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  if (c.typedRate || c.firstInputDropped) {
    ASSERT_TRUE(advances(c.channels)) << "the scan runs: " << Record();
    const auto starts = [&] { return instrument_.with([](sim::Instrument& i) { return i.starts(); }); };
    const std::uint64_t before = starts();
    // The Record posted after it is taken once the scan runs again with the new rate or channels.
    command(!c.typedRate ? kCmdChannels : c.maximum ? kCmdMaximumSampleRate : kCmdSampleRate);
    // The link is dropped only once the instrument was started with them.
    if (c.linkLost) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return starts() > before; })) << "restarted: " << Record();
    }
  }
  if (c.linkLost) {
    ASSERT_TRUE(advances(channels)) << "the scan runs: " << Record();
    instrument_.refuseFor(2000);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !instrument_.connected(); }));
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelAlarm"), kAlarmDeviceQuit, 0));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return instrument_.connectionsAccepted() >= 2; })) << Record();
    ASSERT_TRUE(advances(channels)) << "the scan goes on after the reconnect: " << Record();
  }
  command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storing(); })) << Record();
  const unsigned n = cb().scanChannels;
  EXPECT_EQ(n, channels) << "the ring holds scans of the channels chosen";
  ASSERT_TRUE(advances(n)) << "the scan runs: " << Record();
  const std::size_t scanned = instrument_.with([](sim::Instrument& i) { return i.scanChannels().size(); });

  // The scans stored each second against the test's clock, from the moments the store was least
  // behind the instrument.
  const auto emitted = [&] { return instrument_.with([](sim::Instrument& i) { return i.scansEmitted(); }); };
  const auto watchFrom = std::chrono::steady_clock::now();
  const std::uint64_t emittedBefore = emitted();
  const test::StoredRate stored = test::MeasureStoredRate([&] { return produced(); }, n);
  // What the instrument made meanwhile: tells a store held up from an instrument held up.
  const double made = static_cast<double>(emitted() - emittedBefore) /
                      std::chrono::duration<double>(std::chrono::steady_clock::now() - watchFrom).count();
  const double told = instrument_.with([&](sim::Instrument& i) { return ToldFramesPerSecond(i, c.family); }) /
                      cb().averageCount;
  const std::uint32_t gaps = atomicGapCount(cb()).load();
  if (c.typedRate) EXPECT_TRUE(said(c.maximum ? "DIALOG|MAXRATEBOX" : "DIALOG|SAMPLERATEBOX")) << Record();
  if (c.firstInputDropped) EXPECT_TRUE(said("DIALOG|CHANSELBOX")) << Record();
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << Record();

  const test::ReadDataFile f = test::ReadDataFileAt(work_ / "RUN1.KVR");
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  ASSERT_GT(f.sampleInterval, 0);
  EXPECT_EQ(f.channels, channels);
  EXPECT_EQ(scanned, channels) << "the instrument scans the file's channels";
  EXPECT_GE(f.scans.size(), stored.scans) << "the scans counted went into the file";
  EXPECT_NEAR(1.0 / f.sampleInterval, told, told * 1e-6)
      << "the header's scans per second against the instrument's frames over those averaged";
  EXPECT_NEAR(stored.scansPerSecond, 1.0 / f.sampleInterval, 0.05 / f.sampleInterval)
      << "stored scans per second against the header's (" << stored.how << "; " << gaps
      << " gaps; the instrument made " << made << " frames a second meanwhile)";
}

}  // namespace
}  // namespace kx::acq
