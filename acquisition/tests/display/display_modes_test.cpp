// Display modes from the header, scrolling or sweeping, the sweep width, and the counter reset's
// trigger slot and slope for the trigger channel cases.
#include "acquisition/display/display_modes.h"

#include <gtest/gtest.h>

namespace kx::acq {
namespace {

// Checks how a file header selects the display mode, which modes scroll, and what a counter reset
// writes into the acquisition control block. The first test changes one header step by step, so
// its expectations depend on the order of the assignments. The second builds a new header and
// control block for each table row, so rows can be added or moved freely.
TEST(DisplayModes, ModesAndScrolling) {
  DataFileHeader h{};
  EXPECT_EQ(DisplayModeOfHeader(h), DisplayMode::scroll);
  h.triggerOptions = kTriggerNotScroll;
  EXPECT_EQ(DisplayModeOfHeader(h), DisplayMode::oscilloscope);
  h.triggerLevelWord = kTriggeredStorage;
  EXPECT_EQ(DisplayModeOfHeader(h), DisplayMode::triggeredStorage);
  EXPECT_FALSE(IsScrollMode(DisplayMode::triggeredStorage, h));
  h.fileFlags = kFileFreeRun;
  EXPECT_TRUE(IsScrollMode(DisplayMode::triggeredStorage, h));  // free run without erase bar
  h.triggerOptions |= kTriggerEraseBar;
  EXPECT_FALSE(IsScrollMode(DisplayMode::triggeredStorage, h));
  EXPECT_FALSE(IsScrollMode(DisplayMode::oscilloscope, h));
  EXPECT_TRUE(IsScrollMode(DisplayMode::scroll, h));
  EXPECT_EQ(DisplayModeName(DisplayMode::triggeredStorage), "Trgrd Storage");
  // The sum is divided by the last argument: (100 + 200) / 4 = 75. A quotient below 1, as from 1 /
  // 4, becomes 1, and so does a zero divisor.
  EXPECT_EQ(SetSweepColumns(100, 200, 4), 75);
  EXPECT_EQ(SetSweepColumns(1, 0, 4), 1);
  EXPECT_EQ(SetSweepColumns(0, 0, 0), 1);
}

TEST(DisplayModes, CounterResetTriggerSlotAndSlope) {
  struct Case {
    const char* name;
    DisplayMode mode;
    unsigned triggerChannel;  // in the header
    bool freeRun, falling, groups;
    // Goes in beside the header's own channel: with 15 here, triggered storage gives slot 256 and
    // slope 0 although the header's channel 3 is scanned.
    unsigned dialogChannel;
    std::uint16_t slot;
    std::int8_t slope;
  } cases[] = {
      {"scroll, scanned channel", DisplayMode::scroll, 3, false, false, false, 0, 1, 0},
      {"oscilloscope, rising", DisplayMode::oscilloscope, 3, false, false, false, 0, 1, 1},
      {"oscilloscope, falling", DisplayMode::oscilloscope, 3, false, true, false, 0, 1, -1},
      {"oscilloscope, free run", DisplayMode::oscilloscope, 3, true, false, false, 0, 1, 0},
      {"channel not scanned", DisplayMode::oscilloscope, 9, false, false, false, 0, 255, 0},
      {"channel 15 without groups", DisplayMode::oscilloscope, 15, false, false, false, 0, 255, 1},
      {"channel 15 with groups", DisplayMode::oscilloscope, 15, false, false, true, 0, 255, 0},
      {"storage without channel", DisplayMode::triggeredStorage, 255, false, false, false, 0, 256, 0},
      {"storage, dialog channel 15", DisplayMode::triggeredStorage, 3, false, false, false, 15, 256, 0},
      {"storage, scanned", DisplayMode::triggeredStorage, 5, false, false, false, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataFileHeader h{};
    h.pretriggerPoints = 10;
    h.posttriggerPoints = 20;
    h.triggerLevelWord = 0x4001;
    setTriggerChannel(h, c.triggerChannel);
    if (c.freeRun) h.fileFlags |= kFileFreeRun;
    if (c.falling) h.triggerOptions |= kTriggerFallingSlope;
    AcquisitionControlBlock cb{};
    // Nonzero starting values, so that the zeros expected below can only come from the reset.
    cb.columnsProduced = 77;
    cb.triggerColumn = 5;
    cb.writeIndex = 1234;
    cb.wrapCount = 9;
    CounterResetInputs in;
    in.header = &h;
    in.mode = c.mode;
    // Channels 3 and 5 sit at scan positions 1 and 2; -1 means not scanned, which the reset turns
    // into slot 255, or 256 in triggered storage.
    in.scanPosition = [](unsigned ch) { return ch == 3 ? 1 : ch == 5 ? 2 : -1; };
    in.channels = 4;
    in.t0Protocol = c.groups;
    in.triggerChannel = c.dialogChannel;
    in.plotColumns = 500;
    in.window = 42;
    ResetAcqCounters(cb, in);
    EXPECT_EQ(cb.triggerSlot, c.slot);
    EXPECT_EQ(cb.triggerSlope, c.slope);
    // Only a falling slope sets the lowest bit; slope 0 gives the same 0x82 as a rising one.
    EXPECT_EQ(cb.triggerFlags, c.slope < 0 ? 0x83 : 0x82);
    EXPECT_EQ(cb.columnsProduced, 0u);
    EXPECT_EQ(cb.triggerColumn, 0u);
    EXPECT_EQ(cb.triggerWindow, 502);
    // The write position and wrap count are carried into the arm fields, not cleared.
    EXPECT_EQ(cb.triggerArmIndex, 1234);
    EXPECT_EQ(cb.triggerArmWrap, 9u);
    EXPECT_EQ(cb.acqWindow, 42u);
    EXPECT_EQ(cb.displayMode, c.mode == DisplayMode::scroll ? 0 : 0x4001);
    const bool storage = c.mode == DisplayMode::triggeredStorage;
    // Triggered storage takes the header's points as they are; the other modes multiply by the 4
    // channels, 10 to 40 and 20 to 80.
    EXPECT_EQ(cb.pretriggerSamples, storage ? 10 : 40);
    EXPECT_EQ(cb.posttriggerSamples, storage ? 20 : 80);
  }
}

}  // namespace
}  // namespace kx::acq
