// Engineering Unit Settings (EUCALBOX, EURELCALBOX with Use Previous Cal.) and Set Offset
// (OFFSETBOX): the general two-point calibration of the current channel from an upper and a
// lower row (input level and EU value, or a sample taken with an eyedropper), or a shift of the
// whole line so that the newest sample reads a desired value.
#pragma once

#include "acquisition/dialogs/calibration_dialogs.h"

namespace kx::acq {

inline constexpr int kEuUnitHeader = 4001, kEuHelp = 5501, kEuUpperDropper = 5502, kEuLowerDropper = 5506,
                     kEuSetOffset = 5510, kOffsetCurrent = 5511, kOffsetCurrentUnit = 5512;

// 1 when the record changed; `step` names the channel to reopen the dialog for.
ui::INT_PTR RunEuDialog(ProgramState& state, CalibrationState& cal, ui::HWND owner,
                        const CalibrationEnvironment& env, ChannelStep& step);

}  // namespace kx::acq
