// One channel's input range, enable and differential flags, two-point calibration and units, as
// the Channel Settings dialog edits them. The full scale of a range is 8192 counts; with
// calibrator voltages VL, VH and the values wanted at them YL, YH:
//   m = (YL - YH) / (VL - VH), offset = YL - VL x m, slope = m x fullScale / 8192,
//   shown value at V = V x 8192 / fullScale x slope + offset.
#pragma once

#include <string>
#include <vector>

#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

inline constexpr double kFullScaleCounts = 8192.0;

struct InputRange {
  std::string text;  // "10V", "100mV" ...
  double fullScale;  // volts
};

// The range list of a model, in gain-index order.
std::vector<InputRange> InputRanges(int modelCode, int gainRangeSet);
// The full scale of a gain index (the first range for an index outside the list).
double FullScale(int modelCode, int gainRangeSet, int gainIndex);

struct Calibration {
  double offset = 0;
  double slope = 0;
};
Calibration TwoPointCalibration(double loVolts, double hiVolts, double loValue, double hiValue,
                                double fullScale);
double CalibratedValue(double volts, double fullScale, double slope, double offset);

// Empty when the four numbers can calibrate, else the message for the user.
inline constexpr char kEqualCalibratorVolts[] =
    "Low Calibrator Volts and High Calibrator Volts must have different values.";
inline constexpr char kEqualCalibratedValues[] =
    "Low Calibrator Calibrated Value and High Calibrator Calibrated Value must have different values.";
std::string ValidateCalibration(double loVolts, double hiVolts, double loValue, double hiValue);

// What the dialog holds for one channel.
struct ChannelFields {
  bool enabled = true;
  bool differential = false;
  int rangeIndex = 0;
  double loVolts = 0, hiVolts = 10;
  double loValue = 0, hiValue = 10;
  std::string units;
};

// The fields of channel index i (0 to 15); calibrated values unrounded.
ChannelFields LoadChannelFields(const KX_913& config, int index, int modelCode);
// Whether the "Differential" box can be used for the model.
bool DifferentialAllowed(int modelCode);

// The fields into channel index i (a differential channel's pair - input is switched off on
// its own), then the recorded channels are counted and the divider rescaled for the desired
// rate (the caller shows the boxes and refits the rate afterwards).
void SaveChannelFields(KX_913& config, int index, const ChannelFields& fields, int modelCode,
                       double desiredRate);

// The channel index after "Next Channel" (step 1) or "Previous Channel" (step -1): 16 channels
// in a ring, 8 on a KX-918.
int StepChannelIndex(int index, int step, int modelCode);

inline constexpr char kCannotDisableAll[] = "Cannot disable all channels.";
inline constexpr char kChannelSettingsCaption[] = "KX913 Channel Settings";
inline constexpr char kSetAllCaption[] = "KX913 Set All Channel Settings";
inline constexpr char kSetAllQuestion[] =
    "This will change the settings on all 16 channels of this device to those specified here.  "
    "Are you sure you want to make these changes?";

}  // namespace kx::dm
