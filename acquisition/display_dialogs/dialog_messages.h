// The string-table ids of the display and trigger dialogs' titles and refusals (beside the ids
// all dialogs share, acquisition/dialogs/dialog_strings.h), and the result of a check: the id of
// the refusal (0 when accepted) with the text its "%s" takes.
#pragma once

#include <string>

#include "ui/base/win_types.h"

#include "acquisition/dialogs/dialog_strings.h"

namespace kx::acq::display_text {

using namespace dialog_text;

inline constexpr StringId kLimitTooClose{13};
inline constexpr StringId kLimitTooLow{14};
inline constexpr StringId kLimitTooHigh{15};
inline constexpr StringId kCompressionAboveLimit{16};
inline constexpr StringId kCompressionBelowOne{17};
inline constexpr StringId kPaletteNumber{18};
inline constexpr StringId kTooFewChannels{19};
inline constexpr StringId kTooManyChannels{20};
inline constexpr StringId kCompressionStep{43};
inline constexpr StringId kInversionsTitle{133};
inline constexpr StringId kLimitsTitle{134};
inline constexpr StringId kDivisionTitle{156};
inline constexpr StringId kMagnitudeTooSmall{157};

}  // namespace kx::acq::display_text

namespace kx::acq {

struct Refusal {
  unsigned id = 0;    // 0: accepted
  std::string arg;    // the text the message's "%s" takes
  explicit operator bool() const { return id != 0; }
};

// Shows the refusal's warning box and puts the focus back on the field `focus`, selected.
void ShowRefusal(ui::HWND dialog, const Refusal& refusal, int focus);

}  // namespace kx::acq
