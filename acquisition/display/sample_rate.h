// Sample-rate set-up: a requested total rate bounded by what the device family can do (with the
// warnings that say so), turned into a rate divisor, or for families with a burst clock into a
// burst value and divisor found by a small search; and the display compression that follows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/device/device_groups.h"

namespace kx::acq {

// Warning string ids of the rate set-up.
enum class RateWarningId : int { reduced = 53, raised = 77, reducedPerChannel = 146, raisedPerChannel = 147 };

struct RateWarning {
  RateWarningId id;
  std::string value;  // the bound, formatted as the status line shows rates
  friend bool operator==(const RateWarning&, const RateWarning&) = default;
};

// What the rate set-up keeps between calls.
struct RateState {
  double requestedRate = 0;     // samples per second over all channels; bounded on return
  double shownRate = 0;
  double maxThroughput = 600.0;
  double baseClock = 16000000.0;
  std::uint32_t minDivisor = 1;
  std::uint32_t rateDivisor = 1;
  std::uint32_t burstValue = 32000;
  std::uint32_t skipColumns = 1;
  std::uint32_t displayCompression = 1;
  std::uint32_t samplesPerTick = 0;
};

struct RateDevice {
  std::uint8_t code = 'Z';       // working device code letter
  DeviceGroups groups;
  unsigned channels = 1;
  double baudBitsPerSecond = 9600;
  bool ethernet = false;
  std::uint32_t skipFactor = 1;
  std::uint32_t compressionSetting = 1;  // samples per column asked for
  bool scanStarted = false;
  bool frequencySignBit = false;  // the frequency setting has its sign bit set
};

// What the caller passes on to the device after a burst set-up.
struct RateResult {
  std::vector<RateWarning> warnings;  // empty when quiet
  bool burst = false;
  std::uint32_t listDivisor = 0;      // burst families: for the control block and kx_burst_rate
  // Samples a second over all channels that the rate divisor divides: the rate made is
  // throughput / rateDivisor. The link's own speed for the line families, which stream at it
  // whatever maximum is set; maxThroughput for the others.
  double throughput = 0;
};

bool IsBurstFamily(const DeviceGroups& g);
// Burst clock of a family (Hz).
double BurstClockFor(const DeviceGroups& g);

RateResult ApplySampleRate(RateState& state, const RateDevice& device, bool quiet);

// A burst pair (d, q) with d x q close to t, searched from d = minDivisor in doubling ranges
// (d never above 65535, the largest the instrument can be sent); nothing when no pair has
// q <= 32767.
std::optional<std::pair<std::uint32_t, std::uint32_t>> SearchBurstPair(std::uint64_t target,
                                                                         std::uint32_t minDivisor);

std::uint32_t SkipColumnsFor(std::uint32_t skipFactor, std::uint32_t rateDivisor);
// The multiple of c nearest k (halves up); 0 gives c; above 65536 one c less.
std::uint32_t DisplayCompressionFor(std::uint32_t skipColumns, std::uint32_t setting);
// samplesPerTick = trunc(rate x m / clock).
std::uint32_t SamplesPerTickFor(double rate, std::uint32_t rateDivisor, bool frequencySignBit,
                                bool scanStarted);
// maxThroughput / rateDivisor / channels.
double PerChannelRate(const RateState& state, unsigned channels);

}  // namespace kx::acq
