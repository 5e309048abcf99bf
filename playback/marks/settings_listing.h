// The channel settings listing: what the file says about one channel decoded into words (rows of
// label, tab and value), the clipboard text of a listing, the Next and Previous button states of
// the per-channel dialogs, and the number texts the listing uses (FormatSignificant for rates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/channel_record.h"
#include "playback/marks/readout_text.h"

namespace kx::pb {

inline constexpr int kNextButtonId = 4803;
inline constexpr int kPreviousButtonId = 4804;
inline constexpr int kCancelButtonId = 2;

// A positive value with seven significant digits, small values as "." and zeros before the
// digits (0.00123 gives ".00123"), no trailing point and no leading zero (250, .3333333).
// Zero, negative and non-finite values, which have no such form, are written by "%g".
std::string FormatSignificant(double value);

// The input levels of a channel's input units (from the unit rules of the acquisition input).
struct InputLevels {
  std::string unitsText;  // "Volt", "Cnts", ...
  double top = 0, bottom = 0;
  int decimals = 0;
};

struct ChannelSettingsInput {
  unsigned channel = 0;  // 0..N-1
  ChannelRecord record{};
  AcquisitionNaming naming;
  double sampleInterval = 0;  // seconds per scan
  bool packed = false;        // file flag bit 14
  std::uint32_t gain = 1;
  InputLevels levels;
  int readoutDecimals = 0;
  std::string annotation;
  std::string filePath;       // OEM, as kept
};
// The twenty rows; the empty ones separate the groups.
std::vector<std::string> ChannelSettingsRows(const ChannelSettingsInput& in);
// Each non-empty row followed by CR LF.
std::string SettingsClipboardText(const std::vector<std::string>& rows);

// The state of a per-channel dialog's Next and Previous buttons.
struct NavButtons {
  bool nextEnabled = true;
  bool previousEnabled = true;
  int defaultId = kCancelButtonId;
  int focusId = 0;  // 0: the focus stays where it is
};
// After showing entry `index` (step +1 after Next, -1 after Previous, 0 at the start) of a
// dialog over N channels; `noTransformEntry` when the sequence is 0..N-1, not when the transform
// entry (index N) comes before channel 0.
void UpdateNextPrevButtons(NavButtons& b, int index, int step, bool noTransformEntry, int N);

}  // namespace kx::pb
