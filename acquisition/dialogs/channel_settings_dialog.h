// GAINBOX, the Channel Settings dialog: the gain list with each row's range in the channel's
// units, unipolar, the temperature or cycles-per-minute unit, the acquisition method and the
// input type. It works on the working values the main window sets up before it and applies
// after it.
#pragma once

#include <string>
#include <vector>

#include "common/input_units.h"
#include "acquisition/dialogs/channel_stepping.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr int kGainList = 1200, kUnipolarBox = 1201, kUnitBox = 1202, kLinearRadio = 1203,
                     kNonlinearRadio = 1204, kThermocoupleRadio = 1205, kMethodFirst = 1207, kLastPointRadio = 1215,
                     kMinusHeader = 1216, kPlusHeader = 1217, kResetEuButton = 1218;

// The working values shared with the main window.
struct ChannelSettingsWork {
  int settingsChannel = 0;
  bool isRateChannel = false;
  int oldGainIndex = 0, newGainIndex = 0;
  int oldMethod = 0, newMethod = 0;
  bool oldUnipolar = false, newUnipolar = false;
  bool unitFlag = false;   // CPM for frequency and rate channels; degrees F for temperature inputs
  bool isTemperature = false;
};

// The device facts the dialog needs.
struct ChannelSettingsEnv {
  DeviceLetters letters;
  bool featureFlagA = false;
  bool thermocoupleCapable = false;
  bool triggeredDisplay = false;    // display mode 2
  bool slowRateAllowed = false, autoMaximumRate = false;
  bool rmsAvailable = true, frequencyAvailable = true;  // the driver has the exports
  UnitContext units;
  std::string channelName;
};

// The gains a channel's list offers (rate channels and the Frequency method: the rate divisors).
std::vector<double> GainListOf(const ChannelSettingsEnv& env, bool rateList);

// One row's text "%ld\t%s\t%s": the gain and the -FS and +FS the channel would read with it.
std::string GainRowText(const ChannelRecord& r, double presentGain, bool presentUnipolar, double rowGain,
                        bool newUnipolar);

// -1 Reset EU, 0 cancelled (or a rate channel whose gain did not change), 1 otherwise; `step`
// names the channel to reopen the dialog for.
ui::INT_PTR RunChannelSettingsDialog(ChannelTable& state, ui::HWND owner, const ChannelSettingsEnv& env,
                                     ChannelSettingsWork& work, ChannelStep& step);

}  // namespace kx::acq
