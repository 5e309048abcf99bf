// Digital Setup: lines per model, what the dialog shows and what "OK" sends.
#include "devicemanager/logger/digital_setup.h"

#include <gtest/gtest.h>

#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// The number of direction lines and of default lines are separate: model 4320 has 8 and 6, model
// 4190 has 2 and 4. Code that loops over one must not take its bound from the other.
TEST(DigitalSetup, LinesAndRowsPerModel) {
  struct Case { int model, direction, defaults; bool row4, rows5to7, memory; };
  for (const Case& c : {Case{913, 8, 8, true, true, true}, {915, 8, 8, true, true, true},
                        {919, 8, 8, true, true, true}, {918, 8, 8, false, false, false},
                        {4320, 8, 6, false, false, false}, {4070, 2, 2, false, false, false},
                        {4190, 2, 4, false, false, false}, {4180, 5, 5, true, false, false},
                        {4181, 5, 5, true, false, false}, {4360, 4, 4, false, false, false}}) {
    SCOPED_TRACE(c.model);
    const DigitalLayout l = DigitalLayoutFor(c.model);
    EXPECT_EQ(l.directionLines, c.direction);
    EXPECT_EQ(l.defaultLines, c.defaults);
    EXPECT_EQ(l.row4Visible, c.row4);
    EXPECT_EQ(l.rows5to7Visible, c.rows5to7);
    EXPECT_EQ(l.bytesInMemory, c.memory);
  }
}

TEST(DigitalSetup, OkSendsMemoryWritesOrTheDirectionCommand) {
  // On a model with the bytes in memory, direction goes to 0x0610 and default to 0x0611, one byte
  // each, with G0 as the only command.
  const DigitalSetupActions logger = DigitalSetupOk(913, 0x3C, 0x81);
  ASSERT_EQ(logger.writes.size(), 2u);
  EXPECT_EQ(logger.writes[0].address, 0x0610);
  EXPECT_EQ(logger.writes[0].bytes, std::vector<std::uint8_t>{0x3C});
  EXPECT_EQ(logger.writes[1].address, 0x0611);
  EXPECT_EQ(logger.writes[1].bytes, std::vector<std::uint8_t>{0x81});
  EXPECT_EQ(logger.commands, std::vector<std::string>{"G0"});

  // These models get the direction alone, as d and two upper-case hex digits. The default byte
  // 0xFF passed here appears in neither list.
  for (int model : {4180, 918, 4070}) {
    const DigitalSetupActions other = DigitalSetupOk(model, 0x0A, 0xFF);
    EXPECT_TRUE(other.writes.empty()) << model;
    EXPECT_EQ(other.commands, std::vector<std::string>{"d0A"}) << model;
  }
}

TEST(DigitalSetup, RemoteInputsHoldLinesZeroAndOne) {
  KX_913 config;
  config.firmwareRevision = 206;
  config.storageEnabled = 1;
  const auto lines = ShowDirections(0xFF, 913, config);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], LineButton::none);  // the storage input's line keeps its buttons
  EXPECT_EQ(lines[1], LineButton::set);
  EXPECT_FALSE(DigitalLineUseFor(913, config).line0Enabled);
  EXPECT_TRUE(DigitalLineUseFor(913, config).line1Enabled);

  config.firmwareRevision = 205;  // no remote inputs yet
  EXPECT_TRUE(DigitalLineUseFor(913, config).line0Enabled);
  EXPECT_EQ(ShowDirections(0x02, 913, config)[0], LineButton::clear);
  EXPECT_TRUE(DigitalLineUseFor(4180, KX_913{}).line0Enabled);

  const auto defaults = ShowDefaults(0x05, 4320);
  EXPECT_EQ(defaults, (std::vector<LineButton>{LineButton::set, LineButton::clear, LineButton::set,
                                                LineButton::clear, LineButton::clear, LineButton::clear}));
}

// The byte is in the last two of three characters and the first is skipped, so 1ff gives 0xFF.
// Short replies and characters that are not hex digits throw instead of giving a partial value.
TEST(DigitalSetup, MemoryReplyDigits) {
  EXPECT_EQ(DigitalByteFromReply("0A5"), 0xA5);
  EXPECT_EQ(DigitalByteFromReply("1ff"), 0xFF);
  for (const char* bad : {"", "0A", "0G5", "0-5"}) EXPECT_THROW(DigitalByteFromReply(bad), ConversionError) << bad;
}

}  // namespace
}  // namespace kx::dm
