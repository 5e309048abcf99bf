// Rate arithmetic of the stand-alone logger: the instrument divides its base clock by the burst
// counter + 1, then spends one tick per scan-list entry (channels + remote storage word) plus the
// rate divider per scan. Fitting a desired throughput picks the burst counter and divider whose
// rate comes nearest.
#pragma once

#include <optional>
#include <string>

#include "devicemanager/logger/kx913_config.h"

namespace kx::dm {

inline constexpr double BASE_CLOCK_HZ = 14400.0;
inline constexpr int MAX_SR_DIVIDER = 32767;
inline constexpr int MAX_BURST_COUNTER = 255;

// n = recorded channels, s = remote storage word (0 or 1), D = divider, B = burst counter.
double ThroughputRate(int n, int s, int D, int B);  // samples per second over all channels
double PerChannelRate(int n, int s, int D, int B);
double SampleInterval(int n, int s, int D, int B);  // seconds per scan

// The rates of the configuration as it stands.
double PerChannelRate(const KX_913& config);
double SampleInterval(const KX_913& config);

// Fits the desired throughput: channelCount below 1 becomes 1 (stored); the best burst counter
// and divider are searched; when the fitted rate is above 0 and at most the base clock,
// sampleRate, srDivider and burstCounter take it and it is returned, otherwise nothing changes
// and 0 is returned.
double FitSampleRate(KX_913& config, double desired);

// The first guess of the burst counter for a rate, before any fit (highRate: the instrument's
// high-rate variant). -1 when the rate is below what the counter can reach.
int ComputeBurstCounter(const KX_913& config, double desired, bool highRate);

// The throughput range offered when the user types a rate, before rounding for display.
struct RateLimits {
  double minimum = 0;
  double maximum = 0;
};
RateLimits SampleRateLimits(const KX_913& config);

// After a channel is switched on or off: the divider that keeps the desired rate at the current
// burst counter, and the rate it gives, for `count` recorded channels.
void RescaleDivider(KX_913& config, int count, double desired);

// The warning a fitted rate deserves when the user changes the rate, and the one before
// configuring; nothing when none is due.
inline constexpr char kGapsWarning[] =
    "Warning! Recording at sample rates above 7.2 kHz may cause an inordinate number of gaps in "
    "your data.";
inline constexpr char kFastCardWarning[] =
    "Sample Rates above 2 kHz require the use of a 133x or faster SD card.";
std::optional<std::string> RateChangeWarning(double fitted);
std::optional<std::string> ConfigureWarning(double sampleRate);

// A rate as the rate labels show it: general format, 7 significant digits, " Hz".
std::string RateText(double hz);

// The nearest whole number to x, halves to even, held within lo .. hi (also for infinite or
// undefined x, which give lo or hi).
int RoundClamped(double x, int lo, int hi);

}  // namespace kx::dm
