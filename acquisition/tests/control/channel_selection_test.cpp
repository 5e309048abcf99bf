// A channel selection applied: the scan order with the digital input first, the header's
// records and count, the channel list handed to the driver (codes, gain bits, digital flags) and
// the default calibration of devices that take no channel settings, and the list divisor of letter
// '1' following the channel count; and the calibration lines a new sample rate rewrites.
#include "acquisition/control/channel_selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/input_units.h"
#include "acquisition/control/channel_configuration.h"
#include "acquisition/control/rate_setup.h"
#include "acquisition/tests/support/program_rig.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

std::vector<ChannelListEntry> gList;
std::vector<std::uint32_t> gLength;

std::int32_t TakeLength(std::uint32_t n, std::uint32_t second) {
  gLength = {n, second};
  return 0;
}
std::int32_t TakeList(const std::uint8_t* bytes) {
  gList.assign(gLength.empty() ? 0 : gLength[0], ChannelListEntry{});
  std::memcpy(gList.data(), bytes, gList.size() * sizeof(ChannelListEntry));
  return 0;
}

void PrepareDevice(ProgramState& s, std::uint8_t letter) {
  s.device.letters = ClassifyDeviceLetter(letter);
  s.configuredLetter = s.device.letters.configuredLetter;
  s.device.analogInputs = 16;
  s.driverOpen = true;
  s.driver.kx_list_length = TakeLength;
  s.driver.kx_inlist = TakeList;
  gList.clear();
  gLength.clear();
}

TEST(ApplyChannelSelection, ScanOrderRecordsAndTheDriversChannelList) {
  ProgramState s;
  PrepareDevice(s, 'G');
  ChannelSets sets;
  sets.enabled[2] = sets.digitalPlot[2] = true;     // a differential pair 3 / 11
  sets.enabled[5] = true;
  sets.enabled[16] = sets.digitalCapable[16] = true;  // the digital input
  SetChannelGainCode(s.channels[5], 9);               // gain 8: the fourth gain step
  StoreChannelSets(s, sets);
  ASSERT_EQ(ApplyChannelSelection(s), 0);

  EXPECT_EQ(s.scanOrder, (std::vector<unsigned>{16, 2, 5}));
  ASSERT_EQ(s.headerRecords.size(), 3u);
  EXPECT_EQ(s.headerRecords[0].physicalChannel, 17);
  EXPECT_EQ(s.headerRecords[1].physicalChannel, 3);
  EXPECT_EQ(s.headerRecords[2].physicalChannel, 6);
  EXPECT_EQ(s.header.channelCount, 3);
  EXPECT_EQ(s.headerRecordCount, 144u) << "channel 17 is beyond the small header";
  EXPECT_EQ(s.header.waveformChannels[2], 2);
  EXPECT_EQ(s.header.waveformChannels[3], 0xFF);

  EXPECT_EQ(gLength, (std::vector<std::uint32_t>{3, 0}));
  ASSERT_EQ(gList.size(), 3u);
  struct Expected { std::uint16_t code, digital, gainBits; };
  const Expected expected[] = {{8, 1, 0}, {2, 1, 0}, {5, 0, 3}};
  for (unsigned p = 0; p < 3; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(gList[p].code, expected[p].code);
    EXPECT_EQ(gList[p].digital, expected[p].digital);
    EXPECT_EQ(gList[p].gainBits, expected[p].gainBits);
  }
  EXPECT_EQ(std::memcmp(s.channels[16].unitTag, "LSB ", 4), 0);
  EXPECT_EQ(ChannelSetsOf(s).enabled, sets.enabled) << "the sets read back as stored";
}

TEST(ApplyChannelSelection, NothingEnabledChangesNothingAndPlainDevicesGetDefaultCalibration) {
  ProgramState s;
  PrepareDevice(s, 'Z');
  s.scanOrder = {0};
  EXPECT_EQ(ApplyChannelSelection(s), 1);
  EXPECT_EQ(s.scanOrder, std::vector<unsigned>{0});

  s.enabled[3] = true;
  s.channels[3].calSlope = 0;
  ASSERT_EQ(ApplyChannelSelection(s), 0);
  EXPECT_EQ(s.scanOrder, std::vector<unsigned>{3});
  EXPECT_DOUBLE_EQ(s.channels[3].calSlope, 5.0 / 8192);
  EXPECT_EQ(s.headerRecordCount, 29u);
  EXPECT_TRUE(gList.empty()) << "no channel list outside the listing groups";
}

TEST(ApplyChannelSelection, LetterOneFollowsTheBurstLimitWithTheChannelCount) {
  struct Case {
    const char* name;
    std::uint16_t flags;
    std::uint16_t divisorBefore;
    unsigned channels;
    std::uint16_t divisorAfter;
    std::vector<std::string> boxes;
  };
  const std::vector<std::string> reduced{"With 4 channels enabled, the maximum rate/channel was reduced to 2500."};
  const Case cases[] = {
      {"more channels raise the divisor", 0, 75, 4, 300, reduced},
      {"silently with the automatic maximum", AcquisitionFlag::autoMaximumRate, 75, 4, 300, {}},
      {"fewer channels keep it", 0, 300, 2, 300, {}},
      {"the automatic maximum takes the smaller one", AcquisitionFlag::autoMaximumRate, 300, 2, 150, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MessageRig messages;
    ProgramState s;
    PrepareDevice(s, '1');
    s.parameterFile.block.maxUsbBurstDivisor = 75;  // 10000 a second in all
    s.settings.sampleRateDivisor = c.divisorBefore;
    s.settings.acquisitionFlags = c.flags;
    for (unsigned ch = 0; ch < c.channels; ++ch) s.enabled[ch] = true;
    ASSERT_EQ(ApplyChannelSelection(s), 0);
    EXPECT_EQ(s.settings.sampleRateDivisor, c.divisorAfter);
    EXPECT_DOUBLE_EQ(s.settings.maximumAggregateRate, c.channels * 750000.0 / c.divisorAfter);
    EXPECT_EQ(messages.texts(), c.boxes);
  }
}

// A new sample rate rewrites the lines of the frequency channels only: a voltage input that
// happens to carry the tag "Hz" keeps its calibration, and a frequency channel under its own
// tag follows the rate through its frequency scale (a scale of 0 turns it into the CPM line).
TEST(ApplyNewSampleRate, RewritesTheLinesOfFrequencyChannelsOnly) {
  test::MessageRig messages;
  ProgramState s;
  PrepareDevice(s, 'Z');
  struct Case {
    const char* name;
    std::uint16_t mode;  // channelMode: 0x0400 is the Frequency method
    const char* tag;
    double frequencyScale;
    double hzMultiple;   // the new line as a multiple of the Hz line; 0: left as it was
    const char* tagAfter;
  };
  const Case cases[] = {
      {"voltage input tagged Hz", 0x0000, "Hz  ", 0, 0, "Hz  "},
      {"frequency channel in Hz", 0x0400, "Hz  ", 1, 1, "Hz  "},
      {"frequency channel in CPM", 0x0400, "CPM ", 60, 60, "CPM "},
      {"frequency channel in RPM, scale 2", 0x0400, "RPM", 2, 2, "RPM"},
      {"frequency channel moved off 0 Hz", 0x0400, "RPM", 0, 60, "CPM "},
  };
  const unsigned n = std::size(cases);
  s.header.sampleInterval = n / 50.0;  // 50 samples a second in all
  const UnitContext before = UnitContextOf(s);
  for (unsigned c = 0; c < n; ++c) {
    ChannelRecord& r = s.channels[c];
    r = makeDefaultChannelRecord(1);
    r.channelMode = cases[c].mode;
    std::memset(r.unitTag, 0, sizeof r.unitTag);
    std::memcpy(r.unitTag, cases[c].tag, std::strlen(cases[c].tag));
    if (cases[c].mode == 0x0400) {
      SetFrequencyUnits(r, cases[c].frequencyScale, cases[c].frequencyScale ? -1 : 0, before);
      if (cases[c].frequencyScale == 0) r.calIntercept += 1;  // a two-point calibration moved 0 Hz
    }
    s.calibration.points[c].frequencyScale = cases[c].frequencyScale;
    s.enabled[c] = true;
    s.scanOrder.push_back(c);
  }
  const std::array<ChannelRecord, 8> old = [&] {
    std::array<ChannelRecord, 8> a{};
    std::copy_n(s.channels.begin(), n, a.begin());
    return a;
  }();

  ApplyNewSampleRate(s, 0, 100);
  const UnitContext after = UnitContextOf(s);
  ASSERT_NE(after.aggregateRate, before.aggregateRate) << "the rate changed";
  const double hz = after.aggregateRate / (4.0 * n);
  for (unsigned c = 0; c < n; ++c) {
    const Case& k = cases[c];
    SCOPED_TRACE(k.name);
    const ChannelRecord& r = s.channels[c];
    if (k.hzMultiple == 0) {
      EXPECT_EQ(r.calSlope, old[c].calSlope);
      EXPECT_EQ(r.calIntercept, old[c].calIntercept);
    } else {
      EXPECT_DOUBLE_EQ(r.calIntercept, hz * k.hzMultiple);
      EXPECT_DOUBLE_EQ(r.calSlope, hz * k.hzMultiple / 8192);
    }
    EXPECT_EQ(std::memcmp(r.unitTag, k.tagAfter, std::strlen(k.tagAfter)), 0);
  }
  EXPECT_TRUE(messages.texts().empty());
}

}  // namespace
}  // namespace kx::acq
