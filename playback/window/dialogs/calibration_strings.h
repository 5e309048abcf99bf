// The texts of the calibration, engineering-unit and display-setting dialogs in the program's
// string table, and their titles with the channel number.
#pragma once

#include <string>

#include "playback/file/playback_strings.h"
#include "ui/base/win_types.h"

namespace kx::pb {

namespace CalText {
inline constexpr PbString limitsTitle = static_cast<PbString>(403);      // "Channel %d Display Limits"
inline constexpr PbString fixedTitle = static_cast<PbString>(404);       // "Channel %d Fixed Calibration"
inline constexpr PbString lowTitle = static_cast<PbString>(405);         // "Channel %d Low Calibration"
inline constexpr PbString highTitle = static_cast<PbString>(406);        // "Channel %d High Calibration"
inline constexpr PbString divisionTitle = static_cast<PbString>(428);    // "Channel %d Units/Division"
inline constexpr PbString xDivisionTitle = static_cast<PbString>(436);   // "Channel %d X Units/Division"
inline constexpr PbString yDivisionTitle = static_cast<PbString>(437);   // "Channel %d Y Units/Division"
inline constexpr PbString euTitle = static_cast<PbString>(456);          // "Channel %d Engineering Unit Settings"
inline constexpr PbString offsetTitle = static_cast<PbString>(459);      // "Set Channel %d Offset"
inline constexpr PbString valueIllegal = static_cast<PbString>(401);     // "Value is illegal."
inline constexpr PbString sameLevels = static_cast<PbString>(455);       // "Lower level is same as Upper."
inline constexpr PbString confirmSlope = static_cast<PbString>(458);
inline constexpr PbString outsideDynamicRange = static_cast<PbString>(460);
inline constexpr PbString outsideRangeContinue = static_cast<PbString>(461);
inline constexpr PbString saturated = static_cast<PbString>(462);        // "Input level is saturated."
inline constexpr PbString resetEu = static_cast<PbString>(463);
}  // namespace CalText

// Adds the texts to the process's string table.
void RegisterCalibrationStrings();

// A title text of the table with "%d" replaced by the channel number.
std::string ChannelTitle(ui::HWND owner, PbString id, int number);

}  // namespace kx::pb
