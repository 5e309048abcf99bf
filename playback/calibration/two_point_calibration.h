// The calibration steps of the playback program on one channel record: the password gate, the
// calibrator memory of the open file, the unit tag, and the Low, High and Fixed calibration that
// set the record's slope and intercept from two points. Each step either refuses with the number
// of its message (nothing changed but the tag) or applies the whole change.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/channel_record.h"
#include "common/input_units.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Messages of the refusals.
inline constexpr int kMsgSameAsHighData = 20;   // "Same data as high calibrator."
inline constexpr int kMsgSameAsLowData = 21;    // "Same data as low calibrator."
inline constexpr int kMsgLowFirstOnZero = 22;   // "Do low calibration first on zero data."
inline constexpr int kMsgSameAsHighValue = 25;  // "Same value as entered for high calibrator."
inline constexpr int kMsgSameAsLowValue = 26;   // "Same value as entered for low calibrator."
inline constexpr int kMsgLowFirstForZero = 27;  // "Do low calibration first for zero value."
inline constexpr int kMsgSameBothValues = 28;   // "Same value entered for both calibrators."
inline constexpr int kMsgOutsideRange = 109;    // "Input level is outside A/D converter range."

// The password gate before every calibration command: 0 when no password is stored in the
// parameter file's block (offset 964, as the program read it) or the user typed it in the shared
// prompt, nonzero when refused.
int AskCalibrationPassword(std::span<const std::uint8_t> parameterBlock, ui::HWND owner);

// The calibrator memory of an opened file: one entry per channel record and one for strip 1's
// pseudo channel (index = record count), every level not set.
std::vector<CalibrationPoints> FreshCalibratorMemory(unsigned recordCount);

// The tag as stored (typed in the ANSI set, kept in the OEM set): 6 characters fill it, 5 get a
// NUL in the sixth byte, 4 or fewer are padded with blanks to 4 and NUL in the fifth and sixth
// (at most 6 characters are taken).
void StoreUnitTag(ChannelRecord& record, std::string_view tag);
// The tag for display, in the ANSI set: trailing blanks and NULs removed.
std::string ShownUnitTag(const ChannelRecord& record);

struct CalibrationEntry {
  double cursorCount = 0;             // the level taken at the data cursor
  std::optional<double> inputLevel{};   // the input level, when its text was edited
  std::optional<double> value{};        // the engineering value, when its text was edited
};

// 0 when applied or when nothing was edited (`changed` says which), else the refusal's message.
struct CalibrationResult {
  int message = 0;
  bool changed = false;
};

CalibrationResult CalibrateLow(ChannelRecord& record, CalibrationPoints& memory, const InputUnits& units,
                               const CalibrationEntry& entry);
CalibrationResult CalibrateHigh(ChannelRecord& record, CalibrationPoints& memory, const InputUnits& units,
                                const CalibrationEntry& entry);

// Fixed calibration: the high point at count 0 or 8192, the low at 0 or -8192, with their values.
struct FixedPoints {
  double highCount = 8192, highValue = 0;
  double lowCount = -8192, lowValue = 0;
};
CalibrationResult CalibrateFixed(ChannelRecord& record, CalibrationPoints& memory, const FixedPoints& points);

}  // namespace kx::pb
