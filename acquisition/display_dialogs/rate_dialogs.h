// The rate dialogs: Sample Rate (SAMPLERATEBOX, SAMPLERATEBOX2 for letter '1'), Maximum Sample
// Rate (MAXRATEBOX, MAXRATEBOX2), Maximum USB Burst Rate (MAXUSBBURSTBOX), RMS Window Size
// (RMSWINDOWBOX) and Frequency (FREQBOX). Each checks its entry against the bounds of the device
// family (rate_rules.h) and hands the accepted values back; the main window stores them, passes
// them to the driver and reconfigures the acquisition.
#pragma once

#include <cstdint>

#include "acquisition/control/rate_rules.h"
#include "acquisition/dialogs/channel_field.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr int kRateMinimum = 2700, kRateMaximum = 2701, kRateEdit = 2702, kRateLabel = 2703,
                     kRateChannels = 2704, kRateTotal = 2705, kRateSetMaximum = 2706, kRateSetMinimum = 2707;
inline constexpr int kMaxRateEdit = 3600, kMaxRateLabel = 3601, kMaxRateAuto = 3602;
inline constexpr int kBurstEdit = 5400;
inline constexpr int kWindowEdit = 3010, kWindowTime = 3011;
inline constexpr int kFreqChannel = 3001, kFreqLevel = 3002, kFreqRising = 3003, kFreqFalling = 3004,
                     kFreqSetLevel = 3007, kFreqHysteresis = 3013;

// Sample Rate: `rate` is the entry shown (per channel for letters 'd' and '1', else the total)
// and the accepted one; ringKilobytes sizes the buffer texts. With letter '1' and the automatic
// maximum, an accepted rate sets ctx.sampleRateDivisor to the automatic divisor.
ui::INT_PTR RunSampleRateDialog(ui::HWND owner, RateContext& ctx, double& rate, unsigned ringKilobytes);

// Maximum Sample Rate: `entry` is the value shown at start. Accepted: ctx.sampleRateDivisor,
// ctx.autoMaximumRate and (other letters) ctx.maxAggregateRate are the new values.
ui::INT_PTR RunMaximumRateDialog(ui::HWND owner, RateContext& ctx, double entry);

// Maximum USB Burst Rate: accepted: ctx.maxUsbBurstDivisor = the divisor of the entry.
ui::INT_PTR RunBurstRateDialog(ui::HWND owner, RateContext& ctx);

// RMS Window Size: `window` in points; the time text is window x secondsPerScan / rateDivisor.
ui::INT_PTR RunRmsWindowDialog(ui::HWND owner, std::uint16_t& window, double secondsPerScan, double rateDivisor);

// The Frequency dialog's values.
struct FrequencySettings {
  int channel = 0;                 // the current channel (changed by the channel field)
  std::uint16_t windowSamples = 0; // f2vWindowSamples
  std::uint32_t trigger = 0;       // f2vTrigger: level, hysteresis, slope
  bool setLevel = false;           // closed with Set Level: the user places the level next
};
// 1 accepted (OK or Set Level), 0 cancelled.
ui::INT_PTR RunFrequencyDialog(ui::HWND owner, const ProgramState& state, const ChannelFieldRules& rules,
                               FrequencySettings& settings, double secondsPerScan, double rateDivisor);

}  // namespace kx::acq
