// The calibration steps (see two_point_calibration.h).
#include "playback/calibration/two_point_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "common/parameter_block.h"
#include "common/password_prompt/password_prompt.h"
#include "playback/calibration/channel_units.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

// Calibrates a channel by changing the slope and intercept that turn its counts into values. An
// entry is first reduced to a level in counts and a value. With the other calibrator's point in
// memory the two define a new line; without it, the low step keeps the slope and the high step
// draws a line through the zero point. Checks come before writes, so a refusal leaves record and
// memory as they were, and a successful step stores its point for the next one. The password
// prompt and the unit tag conversion stand apart from this.
double PresentValue(const ChannelRecord& r, double count) { return r.calSlope * count + r.calIntercept; }

// The intercept through the point whose value is smaller in magnitude.
double InterceptThrough(double slope, double countA, double valueA, double countB, double valueB) {
  // Both points lie on the line, so the choice affects only rounding. With equal magnitudes point
  // B is used.
  return std::fabs(valueB) > std::fabs(valueA) ? valueA - slope * countA : valueB - slope * countB;
}

// The level of the entry: the cursor's, or the typed input level's count; 109 outside the range.
std::optional<double> LevelOf(const CalibrationEntry& e, const InputUnits& u) {
  // A cursor count is taken as it is; only a typed level is checked against the range, whose two
  // ends are allowed.
  if (!e.inputLevel) return e.cursorCount;
  if (*e.inputLevel < u.bottom || *e.inputLevel > u.top) return std::nullopt;
  return InputToCounts(*e.inputLevel, u);
}

}  // namespace

int AskCalibrationPassword(std::span<const std::uint8_t> block, ui::HWND owner) {
  constexpr std::size_t at = offsetof(ParameterBlock, accessPassword);
  // The fixed-size subspan below needs the whole field to lie inside the block, so a shorter block
  // is answered with a default StoredPassword instead.
  if (block.size() < at + StoredPassword::kBytes) return AskStoredPassword(StoredPassword{}, owner);
  return AskStoredPassword(StoredPassword::fromBytes(block.subspan<at, StoredPassword::kBytes>()), owner);
}

std::vector<CalibrationPoints> FreshCalibratorMemory(unsigned recordCount) {
  // One entry more than there are records: 40 records give 41 entries, with no point set.
  return std::vector<CalibrationPoints>(recordCount + 1);
}

void StoreUnitTag(ChannelRecord& r, std::string_view typed) {
  // Cut to six characters before the conversion; a shorter tag is then filled with blanks up to
  // four bytes, and the rest stays zero from the memset.
  const std::string tag = ui::ansiToOem(typed.substr(0, kUnitTagBytes));
  std::memset(r.unitTag, 0, kUnitTagBytes);
  std::memcpy(r.unitTag, tag.data(), std::min(tag.size(), kUnitTagBytes));
  for (std::size_t i = tag.size(); i < 4; ++i) r.unitTag[i] = ' ';
}

std::string ShownUnitTag(const ChannelRecord& r) {
  // The length is given because a tag of six characters has no terminating zero.
  std::string s(r.unitTag, kUnitTagBytes);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return ui::oemToAnsi(s);
}

CalibrationResult CalibrateLow(ChannelRecord& r, CalibrationPoints& m, const InputUnits& u, const CalibrationEntry& e) {
  // OK without an edit changes nothing, wherever the cursor stands.
  if (!e.inputLevel && !e.value) return {};
  const std::optional<double> level = LevelOf(e, u);
  if (!level) return {kMsgOutsideRange, false};
  // Besides refusing a repeated level, this keeps the divisor of the slope below at half a count
  // or more.
  if (m.highSet() && std::fabs(*level - m.highCount) < 0.5) return {kMsgSameAsHighData, false};
  // With only a level typed, the value is the present reading at the cursor, not at the typed
  // level: cursor 100 with slope 0.5 and intercept 3 gives 53.
  const double v = e.value.value_or(PresentValue(r, e.cursorCount));
  if (m.highSet()) {
    const double slope = (m.highValue - v) / (m.highCount - *level);
    if (slope == 0) return {kMsgSameAsHighValue, false};
    r.calSlope = slope;
    r.calIntercept = InterceptThrough(slope, *level, v, m.highCount, m.highValue);
  } else {
    r.calIntercept = v - r.calSlope * *level;
  }
  m.lowCount = *level;
  m.lowValue = v;
  return {0, true};
}

CalibrationResult CalibrateHigh(ChannelRecord& r, CalibrationPoints& m, const InputUnits& u, const CalibrationEntry& e) {
  if (!e.inputLevel && !e.value) return {};
  const std::optional<double> level = LevelOf(e, u);
  if (!level) return {kMsgOutsideRange, false};
  // The count of zero input: the bottom of a unipolar range, the middle of a bipolar one.
  const double zero = u.unipolar ? -8192 : 0;
  if (m.lowSet() && std::fabs(*level - m.lowCount) < 0.5) return {kMsgSameAsLowData, false};
  // A level less than one count from the zero point gives no slope through it.
  if (!m.lowSet() && std::trunc(*level - zero) == 0) return {kMsgLowFirstOnZero, false};
  const double v = e.value.value_or(PresentValue(r, e.cursorCount));
  if (m.lowSet()) {
    const double slope = (v - m.lowValue) / (*level - m.lowCount);
    if (slope == 0) return {kMsgSameAsLowValue, false};
    r.calSlope = slope;
    r.calIntercept = InterceptThrough(slope, m.lowCount, m.lowValue, *level, v);
  } else {
    // The distance is cut to whole counts, which the check above has made at least one: level 8191
    // on a unipolar channel gives 16383.
    const double slope = v / std::trunc(*level - zero);
    if (slope == 0) return {kMsgLowFirstForZero, false};
    r.calSlope = slope;
    // Makes the line read 0 at the zero point: an intercept of 8192 x slope for unipolar channels,
    // 0 for bipolar ones.
    r.calIntercept = -zero * slope;
  }
  m.highCount = *level;
  m.highValue = v;
  return {0, true};
}

CalibrationResult CalibrateFixed(ChannelRecord& r, CalibrationPoints& m, const FixedPoints& p) {
  // Needs two different counts. Equal values give slope 0 and are refused before the record or the
  // memory is touched.
  const double slope = (p.highValue - p.lowValue) / (p.highCount - p.lowCount);
  if (slope == 0) return {kMsgSameBothValues, false};
  r.calSlope = slope;
  r.calIntercept = InterceptThrough(slope, p.lowCount, p.lowValue, p.highCount, p.highValue);
  // The fixed points replace the remembered ones, so a later low or high step starts without a
  // partner point.
  m.forgetPoints();
  return {0, true};
}

}  // namespace kx::pb
