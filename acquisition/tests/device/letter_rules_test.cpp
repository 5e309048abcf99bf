// The acquisition's named letter questions and the letters with ring, block and header-channel
// rules of their own: every letter in a row per question, so that a letter moved to another rule
// fails.
#include <gtest/gtest.h>

#include "acquisition/buffers/ring_layout.h"
#include "acquisition/control/header_channel_rules.h"
#include "acquisition/device/device_groups.h"

namespace kx::acq {
namespace {

// ClassifyDeviceLetter turns one letter into a configured letter, a working letter and groups, and
// each question takes the one it depends on. Passing the configured letter where the working one
// is expected, or the reverse, can change an answer.
TEST(LetterRules, NamedFamilyQuestionsPerLetter) {
  struct Case {
    // The value 4 is not the character '4', and 0x14, 0x1E and 0x01 are plain numbers too. Quoting
    // one of them would test another instrument.
    std::uint8_t letter;
    bool fFamily, moduleChain, channelList, rangesPerChannel, plainTextList;
    bool serialNumber, maxBurstDivisor;
  };
  const Case cases[] = {
      // letter, F family, module chain, channel list, ranges per channel, plain text list,
      // serial number, burst divisor kept
      {'-', false, false, true, true, false, true, false},
      {'6', false, false, true, true, false, false, false},
      {'2', false, false, true, true, false, false, false},
      {'3', false, false, true, true, false, false, false},
      {'_', false, false, true, true, false, false, false},
      {'0', false, false, true, true, false, false, false},
      {':', false, false, true, true, false, false, false},
      {'1', false, false, true, true, true, true, true},
      {'7', false, false, true, true, false, true, false},
      {'G', false, false, true, true, false, false, false},
      {'H', false, false, true, true, false, false, false},
      {'I', false, false, true, true, false, false, false},
      {'F', true, false, true, false, false, false, false},
      {'d', false, true, false, false, false, false, false},
      {'Z', false, false, true, true, false, false, false},
      {'P', false, false, false, false, false, false, false},
      {0x14, false, false, false, false, false, false, false},
      {0x1E, false, false, false, false, false, false, false},
      {0x01, false, false, false, false, false, false, false},
      {4, false, false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const DeviceLetters d = ClassifyDeviceLetter(c.letter);
    EXPECT_EQ(IsFFamily(d.configuredLetter), c.fFamily);
    EXPECT_EQ(IsModuleChain(d.configuredLetter), c.moduleChain);
    EXPECT_EQ(ScansTheChannelList(d.workingLetter), c.channelList);
    // 'F' is the one row where this answer differs from the channel list question: it scans the
    // list but has no ranges per channel. The two rules therefore can't be merged.
    EXPECT_EQ(RangesPerChannel(d.workingLetter), c.rangesPerChannel);
    EXPECT_EQ(PlainTextList(d.groups), c.plainTextList);
    // This has no column because it follows from two others: a rate per channel goes with a plain
    // text list or a module chain, here '1' and 'd'.
    EXPECT_EQ(RatePerChannel(d.configuredLetter, d.groups), c.plainTextList || c.moduleChain);
    // These four letters are also kept out of the table, so a new row whose letter selects gains
    // per channel must be added here as well.
    const bool gainsPerChannel = c.letter == ':' || c.letter == '7' || c.letter == 'G' || c.letter == 'H';
    EXPECT_EQ(SelectsGainsPerChannel(d.groups), gainsPerChannel);
    EXPECT_EQ(ReportsItsSerialNumber(d.configuredLetter), c.serialNumber);
    EXPECT_EQ(KeepsMaxBurstDivisor(d.configuredLetter), c.maxBurstDivisor);
  }
}

TEST(LetterRules, RingOfWholeScansAndBlockSamplesPerLetter) {
  struct Case {
    std::uint8_t letter;
    bool wholeScans;
    std::uint32_t blockSamples;  // at 1000 columns and 16 inputs
  };
  // All the block sizes are multiples of 3000 except the 16383 of letter 0x01, which does not even
  // fill whole columns.
  const Case cases[] = {
      {'Z', true, 6000},   {'F', true, 12000},   {0x14, false, 6000}, {0x01, false, 16383},
      {'d', false, 3000},  {'P', false, 3000},   {0x1E, false, 3000}, {4, false, 3000},
      {5, false, 3000},    {'6', true, 12000},   {'2', true, 6000},   {'G', true, 48000},
      {'1', true, 12000},  {0, false, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    DeviceState device;
    device.letters = ClassifyDeviceLetter(c.letter);
    // The number of inputs must be set before the block size is asked for, because the block size
    // is worked out from the device state.
    device.analogInputs = 16;
    // With 7 samples a scan, 31493 is 7 x 4499, so the ring ends on a scan boundary. The other
    // letters get 31494, one sample more, which leaves a scan split at the end of the ring.
    EXPECT_EQ(RingSamplesFor(device.workingLetter(), 7), c.wholeScans ? 31493 : 31494);
    EXPECT_EQ(BlockSamplesFor(device, 1000), c.blockSamples);
  }
}

TEST(LetterRules, HeaderChannelsAndGainRangePerLetter) {
  struct Case {
    std::uint8_t letter;
    HeaderChannels channels;
    std::uint8_t gainRange;
  };
  // The rule has two independent parts. Letters 0, 'P' and 0x1E all get a single channel but each
  // with its own gain range, while every row that keeps the channels as configured has a gain
  // range of 0.
  const Case cases[] = {
      {0x14, HeaderChannels::followSwitch, 0}, {0, HeaderChannels::single, 0x80},
      {'P', HeaderChannels::single, 0x00},     {0x1E, HeaderChannels::single, 0x20},
      {'Z', HeaderChannels::asConfigured, 0},  {'F', HeaderChannels::asConfigured, 0},
      {'d', HeaderChannels::asConfigured, 0},  {'6', HeaderChannels::asConfigured, 0},
      {'G', HeaderChannels::asConfigured, 0},  {0x01, HeaderChannels::asConfigured, 0},
      {4, HeaderChannels::asConfigured, 0},    {5, HeaderChannels::asConfigured, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    // The rule is looked up by the plain letter, without ClassifyDeviceLetter, so the letters here
    // are the ones before any classification.
    const HeaderChannelRule rule = HeaderChannelRuleOf(c.letter);
    EXPECT_EQ(rule.channels, c.channels);
    EXPECT_EQ(rule.gainRange, c.gainRange);
  }
}

}  // namespace
}  // namespace kx::acq
