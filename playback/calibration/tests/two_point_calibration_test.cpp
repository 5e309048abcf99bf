// The calibration steps: the password gate under the scripted host, the tag rule, the calibrator memory, and the Low,
// High and Fixed calibration against slopes and intercepts worked out by hand, with every refusal.
#include "playback/calibration/two_point_calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/password_prompt/password_prompt.h"
#include "playback/calibration/channel_units.h"
#include "ui/host/scripted_host.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb {
namespace {

using ui::test::Script;
using ui::test::Type;

// Drives the password prompt, the unit tag and the calibration functions with small hand-made
// inputs. The calibration tests start from a 5 V record with slope 0.5 and intercept 3, which
// doubles as the mark of an untouched record: a refused or empty entry must leave exactly these
// numbers. Calibrator memory is passed in beside the record, and what it already holds decides
// whether an entry moves one point or draws a line through two. The password test needs a scripted
// host installed before the call and removed after it.
ChannelRecord VoltRecord(bool unipolar = false) {
  ChannelRecord r{};
  r.calSlope = 0.5;
  r.calIntercept = 3;
  r.physicalChannel = 1;
  r.gainRange = unipolar ? 0x80 : 0;
  std::memcpy(r.unitTag, "Volt", 4);
  return r;
}
// Only the unit line is kept, as the calibration functions take no decimals. On the bipolar record
// a level of 2.5 V is count 4096.
InputUnits UnitsOf(const ChannelRecord& r) { return ComputeChannelUnits(r, UnitFileFields{0, 8, 1, 0.001}).units; }

// A parameter block holding the stored form of `password` ("" for none).
std::vector<std::uint8_t> BlockWith(const char* password) {
  std::vector<std::uint8_t> block(1024, 0);
  if (*password) {
    const auto bytes = StoredPassword::fromEntry(password).bytes();
    // 964 has to be the place of accessPassword in the parameter block, where
    // AskCalibrationPassword looks for the stored bytes.
    std::copy(bytes.begin(), bytes.end(), block.begin() + 964);
  }
  return block;
}

// The result is 0 to go on and 1 to stop. Letter case does not matter, Cancel stops even after the
// right entry, and typing on past the eight characters of a stored password still matches.
TEST(CalibrationGate, AsksOnlyWhenAPasswordIsStored) {
  const struct {
    const char* stored;
    std::string script;  // empty: no dialog may show
    int result;
  } cases[] = {
      {"", "", 0},
      {"Secret1", Script("PASSWORDBOX", {Type(kPasswordEdit, "sECRET1"), "OK"}), 0},
      {"Secret1", Script("PASSWORDBOX", {Type(kPasswordEdit, "secret2"), "OK"}), 1},
      {"Secret1", Script("PASSWORDBOX", {Type(kPasswordEdit, "Secret1"), "Cancel"}), 1},
      {"abcdefgh", Script("PASSWORDBOX", {Type(kPasswordEdit, "ABCDEFGHIJ"), "OK"}), 0},
  };
  for (const auto& c : cases) {
    ui::ScriptedHost host;
    ui::SetHost(&host);
    // The answers must be queued before the call, because the prompt runs inside it.
    if (!c.script.empty()) host.scriptDialog(c.script);
    EXPECT_EQ(AskCalibrationPassword(BlockWith(c.stored), 0), c.result) << c.stored << " " << c.script;
    EXPECT_EQ(host.dialogs().size(), c.script.empty() ? 0u : 1u) << c.stored;
    if (!c.script.empty()) {
      EXPECT_EQ(host.dialogs().back().final.at(kPasswordEdit).text, "") << "the typed text is not kept";
    }
    // The host is a local of this loop, so the global pointer to it must be cleared before it goes
    // out of scope.
    ui::SetHost(nullptr);
  }
}

// The stored form is exactly six bytes: up to four characters are filled with blanks to four and
// then zeros, longer tags are cut at six and may have no terminator. The degree sign is 0xB0 as
// typed but 0xF8 in the record, and showing the tag turns it back.
TEST(CalibrationTag, StoredAndShown) {
  const struct {
    const char* typed;
    char stored[6];
    const char* shown;
  } cases[] = {
      {"kPa/cm", {'k', 'P', 'a', '/', 'c', 'm'}, "kPa/cm"},
      {"mm/s2", {'m', 'm', '/', 's', '2', 0}, "mm/s2"},
      {"V", {'V', ' ', ' ', ' ', 0, 0}, "V"},
      {"degC", {'d', 'e', 'g', 'C', 0, 0}, "degC"},
      {"toolongtag", {'t', 'o', 'o', 'l', 'o', 'n'}, "toolon"},
      {"\xB0" "C", {'\xF8', 'C', ' ', ' ', 0, 0}, "\xB0" "C"},
  };
  for (const auto& c : cases) {
    // The fresh record already holds the tag Volt, so bytes left over from it would show up in the
    // comparison.
    ChannelRecord r = VoltRecord();
    StoreUnitTag(r, c.typed);
    EXPECT_EQ(std::memcmp(r.unitTag, c.stored, 6), 0) << c.typed;
    EXPECT_EQ(ShownUnitTag(r), c.shown) << c.typed;
  }
}

TEST(CalibratorMemory, OneUnsetEntryPerRecordAndThePseudoChannel) {
  const std::vector<CalibrationPoints> memory = FreshCalibratorMemory(40);
  ASSERT_EQ(memory.size(), 41u);
  for (const CalibrationPoints& p : memory) EXPECT_FALSE(p.lowSet() || p.highSet());
}

TEST(TwoPointCalibration, LowAloneMovesOnlyTheIntercept) {
  ChannelRecord r = VoltRecord();
  CalibrationPoints m;
  // The entry holds the cursor count, the typed input level and the typed value, in that order.
  // The new line must read 10 at count 100 with the old slope, so the intercept becomes 10 - 50 =
  // -40.
  const CalibrationResult res = CalibrateLow(r, m, UnitsOf(r), {100, std::nullopt, 10.0});
  EXPECT_EQ(res.message, 0);
  EXPECT_TRUE(res.changed);
  EXPECT_DOUBLE_EQ(r.calSlope, 0.5);
  EXPECT_DOUBLE_EQ(r.calIntercept, 10 - 0.5 * 100);
  EXPECT_DOUBLE_EQ(m.lowCount, 100);
  EXPECT_DOUBLE_EQ(m.lowValue, 10);
}

TEST(TwoPointCalibration, HighAfterLowGivesTheLineThroughBothPoints) {
  ChannelRecord r = VoltRecord();
  CalibrationPoints m;
  m.lowCount = -1000;
  m.lowValue = 2;
  // Typed input level 2.5 V on a 5 V range is count 4096.
  ASSERT_EQ(CalibrateHigh(r, m, UnitsOf(r), {7, 2.5, 50.0}).message, 0);
  // The typed level takes the place of the cursor's count 7, so the two points are 5096 counts
  // apart.
  const double slope = (50.0 - 2) / (4096 + 1000);
  EXPECT_DOUBLE_EQ(r.calSlope, slope);
  EXPECT_DOUBLE_EQ(r.calIntercept, 2 + slope * 1000);  // through the point of smaller value
  EXPECT_DOUBLE_EQ(m.highCount, 4096);
}

TEST(TwoPointCalibration, LowAfterHighTakesTheInterceptFromTheSmallerValue) {
  ChannelRecord r = VoltRecord();
  CalibrationPoints m;
  m.highCount = 4000;
  m.highValue = -1;
  ASSERT_EQ(CalibrateLow(r, m, UnitsOf(r), {-4000, std::nullopt, -100.0}).message, 0);
  // Smaller means smaller in magnitude: -1 is taken rather than -100, although it is the higher
  // number. The slope is 99 / 8000 and the intercept -1 - 49.5 = -50.5.
  const double slope = (-1.0 + 100) / 8000;
  EXPECT_DOUBLE_EQ(r.calSlope, slope);
  EXPECT_DOUBLE_EQ(r.calIntercept, -1 - slope * 4000);
}

TEST(TwoPointCalibration, HighAloneOnAUnipolarChannelReadsZeroAtTheBottom) {
  ChannelRecord r = VoltRecord(true);
  CalibrationPoints m;
  // With no low point the line goes through zero at count -8192, which is 16383 counts below the
  // calibrated level.
  ASSERT_EQ(CalibrateHigh(r, m, UnitsOf(r), {8191, std::nullopt, 100.0}).message, 0);
  EXPECT_DOUBLE_EQ(r.calSlope * -8192 + r.calIntercept, 0);
  EXPECT_DOUBLE_EQ(r.calSlope, 100.0 / 16383);
}

TEST(TwoPointCalibration, NothingEditedChangesNothing) {
  // Also with the cursor on the other calibrator's level or on the zero point: OK without an
  // edit is no entry to refuse.
  CalibrationPoints otherAt500;
  otherAt500.lowCount = otherAt500.highCount = 500;
  // Both cursor positions would be refused if something had been edited: 500 lies on the other
  // calibrator's point in otherAt500, and 0 is the zero point of a high calibration that has no
  // low one.
  for (bool high : {false, true}) {
    for (const CalibrationPoints& before : {CalibrationPoints{}, otherAt500}) {
      for (double cursor : {500.0, 0.0}) {
        ChannelRecord r = VoltRecord();
        CalibrationPoints m = before;
        const CalibrationEntry atCursor{cursor, std::nullopt, std::nullopt};
        const CalibrationResult res =
            high ? CalibrateHigh(r, m, UnitsOf(r), atCursor) : CalibrateLow(r, m, UnitsOf(r), atCursor);
        EXPECT_EQ(res.message, 0) << high << " " << cursor;
        EXPECT_FALSE(res.changed);
        EXPECT_DOUBLE_EQ(r.calIntercept, 3);
        EXPECT_EQ(m.lowCount, before.lowCount);
        EXPECT_EQ(m.highCount, before.highCount);
      }
    }
  }
}

TEST(TwoPointCalibration, Refusals) {
  CalibrationPoints none;
  // The value 7 matters as much as the count: an entry with the same value at another count gives
  // a zero slope, which is refused with its own message.
  CalibrationPoints lowAt100;
  lowAt100.lowCount = 100;
  lowAt100.lowValue = 7;
  CalibrationPoints highAt100;
  highAt100.highCount = 100;
  highAt100.highValue = 7;
  // Levels count as the same when less than half a count apart, hence 100.4 and 99.6 against 100.
  // The typed level 5 / 8192 x 0.7 V is count 0.7, which truncates to no whole count above zero.
  const struct {
    const char* name;
    bool high;
    CalibrationPoints memory;
    CalibrationEntry entry;
    int message;
  } cases[] = {
      {"low level above the range", false, none, {0, 5.5, 1.0}, kMsgOutsideRange},
      {"high level below the range", true, none, {0, -5.01, 1.0}, kMsgOutsideRange},
      {"low on the high level", false, highAt100, {100.4, std::nullopt, 1.0}, kMsgSameAsHighData},
      {"low with the high value", false, highAt100, {-500, std::nullopt, 7.0}, kMsgSameAsHighValue},
      {"high on the low level", true, lowAt100, {99.6, std::nullopt, 1.0}, kMsgSameAsLowData},
      {"high with the low value", true, lowAt100, {900, std::nullopt, 7.0}, kMsgSameAsLowValue},
      {"high alone on zero data", true, none, {0, std::nullopt, 1.0}, kMsgLowFirstOnZero},
      {"high alone less than a count from zero", true, none, {0, 5.0 / 8192 * 0.7, 1.0}, kMsgLowFirstOnZero},
      {"high alone for zero value", true, none, {800, std::nullopt, 0.0}, kMsgLowFirstForZero},
  };
  for (const auto& c : cases) {
    ChannelRecord r = VoltRecord();
    // Works on a copy, so the case's own memory is still there to show that a refusal stored
    // nothing.
    CalibrationPoints m = c.memory;
    const CalibrationResult res = c.high ? CalibrateHigh(r, m, UnitsOf(r), c.entry) : CalibrateLow(r, m, UnitsOf(r), c.entry);
    EXPECT_EQ(res.message, c.message) << c.name;
    EXPECT_DOUBLE_EQ(r.calSlope, 0.5) << c.name;
    EXPECT_DOUBLE_EQ(r.calIntercept, 3) << c.name;
    EXPECT_EQ(m.lowCount, c.memory.lowCount) << c.name;
    EXPECT_EQ(m.highCount, c.memory.highCount) << c.name;
  }
}

TEST(FixedCalibration, LinesFromTheFixedPoints) {
  // The points are given high count, high value, low count, low value. In the third case -3 is the
  // smaller magnitude and sits at count 0, so it is the intercept itself.
  const struct {
    FixedPoints points;
    double slope, intercept;
    int message;
  } cases[] = {
      {{8192, 10, -8192, -10}, 10.0 / 8192, 0, 0},
      {{8192, 20, 0, 4}, 16.0 / 8192, 4, 0},
      {{0, -3, -8192, -11}, 8.0 / 8192, -3, 0},
      {{8192, 5, -8192, 5}, 0.5, 3, kMsgSameBothValues},
  };
  for (const auto& c : cases) {
    ChannelRecord r = VoltRecord();
    CalibrationPoints m;
    // The memory starts with both points set, so the last check can tell a success, which forgets
    // them, from a refusal, which keeps them.
    m.lowCount = 12;
    m.highCount = 900;
    const CalibrationResult res = CalibrateFixed(r, m, c.points);
    EXPECT_EQ(res.message, c.message);
    EXPECT_DOUBLE_EQ(r.calSlope, c.slope);
    EXPECT_DOUBLE_EQ(r.calIntercept, c.intercept);
    EXPECT_EQ(m.lowSet() || m.highSet(), c.message != 0);
  }
}

}  // namespace
}  // namespace kx::pb
