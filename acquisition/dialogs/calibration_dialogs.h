// The calibration dialogs of the current channel: Low Calibration (LOWCALBOX, LOWCAL2BOX with the
// stored high point), High Calibration (HIGHCALBOX, HIGHCAL2BOX), Fixed Calibration
// (FIXEDCALBOX) and Reset EU. Each writes the channel's record only after every check of its OK
// passed (the unit tag excepted, which is stored as soon as it is read); refusals are the
// program's warning boxes and keep the dialog open.
#pragma once

#include <functional>
#include <limits>
#include <string>

#include "acquisition/calibration/calibration_rules.h"
#include "acquisition/control/calibration_state.h"
#include "acquisition/dialogs/channel_stepping.h"

namespace kx::acq {

inline constexpr int kLowLevel = 4000, kLowUnit = 4001, kLowValue = 4002, kLowTag = 4003, kUsePrevious = 4004;
inline constexpr int kHighLevel = 4100, kHighUnit = 4101, kHighValue = 4102, kHighTag = 4103;
inline constexpr int kFixedHighBaseline = 2101, kFixedHighFull = 2102, kFixedHighValue = 2104;
inline constexpr int kFixedLowBaseline = 2106, kFixedLowFull = 2107, kFixedLowValue = 2109, kFixedTag = 2110;

// What the dialogs need besides the channel table and the calibration state.
struct CalibrationEnvironment {
  CalibrationContext context;  // units of the scan, relative calibration allowed
  std::string channelName;     // the channel's display name, for the titles
  // The Engineering Unit Settings dialog: the newest sample of the current channel (eyedroppers,
  // Set Offset), the largest display scale of the plot, and the display's way of taking a new
  // scale and offset for a channel (the record's fields are set when it is empty).
  std::function<double()> newestSample;
  float maxScale = std::numeric_limits<float>::max();
  std::function<void(int channel, float scale, float offset)> setChannelScale;
};

// A new display scale and offset for `channel`: through env.setChannelScale, or into the record
// when the environment has no display.
void ApplyChannelScale(ChannelTable& state, const CalibrationEnvironment& env, int channel, float scale,
                       float offset);

// Low and High Calibration of cal.currentChannel at cal.calibrationSampleCount: 1 when the
// record changed, 0 otherwise.
ui::INT_PTR RunLowCalibrationDialog(ProgramState& state, CalibrationState& cal, ui::HWND owner,
                                    const CalibrationEnvironment& env);
ui::INT_PTR RunHighCalibrationDialog(ProgramState& state, CalibrationState& cal, ui::HWND owner,
                                     const CalibrationEnvironment& env);

// Fixed Calibration: 1 when the record changed; `step` names the channel to reopen it for.
ui::INT_PTR RunFixedCalibrationDialog(ChannelTable& state, CalibrationState& cal, ui::HWND owner,
                                      const CalibrationEnvironment& env, ChannelStep& step);

// Reset EU (command 250): asks first; true when the channel went back to its input units, with
// display scale 1 and offset 0.
bool ResetChannelEngineeringUnits(ProgramState& state, CalibrationState& cal, ui::HWND owner,
                                  const CalibrationEnvironment& env);

}  // namespace kx::acq
