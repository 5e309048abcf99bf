// The display setting dialogs the window runs itself: the compression and its time per division
// (COMPRESSBOX), a screen format typed as a number of waveforms (FORMATBOX), the inversion bits
// of a digitally plotted channel (DIGINVBOX) and the grid spacing (GRIDSPACINGBOX). The checks
// of what was typed are functions of their own; a refused entry keeps the dialog open on its
// field after its message and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/file/playback_strings.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr PbString kStrCompressionTooLarge = static_cast<PbString>(35);
inline constexpr PbString kStrTooFewChannels = static_cast<PbString>(38);
inline constexpr PbString kStrTooManyChannels = static_cast<PbString>(39);
inline constexpr PbString kStrMxMnNeedsTime = static_cast<PbString>(145);
inline constexpr PbString kStrCompressionOutside = static_cast<PbString>(348);
inline constexpr PbString kStrValueBelow = static_cast<PbString>(399);
inline constexpr PbString kStrValueAbove = static_cast<PbString>(400);
inline constexpr PbString kStrValueIllegal = static_cast<PbString>(401);

// Control ids. COMPRESSBOX: the compression, the methods MID .. MxMn, the buttons for a
// compression of one and the largest, the time per division and its unit.
inline constexpr int kCompressionEdit = 1700, kCompressionFirstMethod = 1701, kCompressionLastMethod = 1704,
                     kCompressionOne = 1705, kCompressionMaximum = 1706, kCompressionTimeUnit = 1707,
                     kCompressionTimeEdit = 1708;
// FORMATBOX: the number of waveforms and the overlapped box.
inline constexpr int kFormatEdit = 1900, kFormatOverlapped = 1901;
// DIGINVBOX: the box of input k is kFirstInversionBox + k.
inline constexpr int kFirstInversionBox = 3800;
// GRIDSPACINGBOX: the spacing.
inline constexpr int kGridSpacingEdit = 4701;

// Registers the dialogs' templates and the texts of their messages.
void RegisterSettingDialogs();

// A whole number typed (blanks around it allowed), or nothing.
std::optional<long> ParseWholeNumber(const std::string& text);

// The compression limits of a file: the largest is the whole file on one screen; the most
// negative stretches one scan over at most 10 columns and keeps the column numbers in range.
struct CompressionLimits {
  std::int64_t largest = 1;
  int mostNegative = -10;
};
CompressionLimits CompressionLimitsFor(std::int64_t scans, int columns, std::int64_t screens);
// 0 when `value` may be used, else the message: 35 above the largest, 348 for 0, -1 or below
// the most negative.
PbString CheckCompression(long value, const CompressionLimits& limits);
inline constexpr PbString kAccepted = static_cast<PbString>(0);
// The compression whose time per division is nearest a typed time: `oneDivision` is the time of
// one division at compression 1. A time of zero gives the most stretched compression.
long CompressionForTime(double typed, double oneDivision, const CompressionLimits& limits);

// What COMPRESSBOX shows and returns.
struct CompressionChoice {
  long compression = 1;  // n, or -k when expanded
  unsigned method = 0;   // 0 MID, 1 MIN, 2 MAX, 3 MxMn
};
// The time per division of a compression, `oneDivision` being that of compression 1.
double TimePerDivisionOf(long compression, double oneDivision);
// 0 on Cancel; 1 on OK or "&1"; -1 on "M&aximum" (compression the largest). The time field shows
// the time per division in the unit `unit` names ("SEC/DIV" or "mS /DIV").
int CompressionDialog(ui::HWND owner, CompressionChoice& choice, const CompressionLimits& limits, double oneDivision,
                      const std::string& unit);

// FORMATBOX: the code of the format typed, (not overlapped) + 2 x waveforms (rounded up to even
// when overlapped), or the message: 38 below 0 or no number, 39 above 16 (32 overlapped).
struct FormatAnswer {
  PbString message = kAccepted;
  int code = 0;
};
FormatAnswer ScreenFormatCode(const std::string& typed, bool overlapped);
// 1 with `code` set; 0 when nothing changed or cancelled.
int ScreenFormatDialog(ui::HWND owner, int waveforms, bool overlapped, int& code);

// DIGINVBOX for channel number `channel` (1-based in the title): 1 with `bits` rebuilt from the
// eight boxes, 0 on Cancel.
int DigitalInversionDialog(ui::HWND owner, int channel, std::uint8_t& bits);

// GRIDSPACINGBOX: 1 with `value` (0-63) set, 0 on Cancel.
int GridSpacingDialog(ui::HWND owner, int& value);
// The message of a typed grid spacing (0 when it may be used, with `value` set): 401 no number,
// 399 below 0, 400 above 63.
PbString CheckGridSpacing(const std::string& typed, int& value);

}  // namespace kx::pb
