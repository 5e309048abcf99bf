// Display columns read through the sample stepper.
#include "playback/display/stepper_column_source.h"

#include <algorithm>

namespace kx::pb {

StepperColumnSource::StepperColumnSource(SampleStepper& stepper, int channels)
    : stepper_(stepper), channels_(std::max(1, channels)) {}

bool StepperColumnSource::ReadColumn(std::int64_t firstScan, int scans, std::span<std::int16_t> max,
                                     std::span<std::int16_t> min) {
  StepperState& s = stepper_.state();
  // The rings keep their own fill state: the stepper hands each position's entries back
  // instead of writing them.
  s.rings = RingTarget{};
  s.stepperMode = kStepperDisplay;
  s.scrollDirection = 1;
  s.compression = std::max(1, scans);
  const int positions = stepper_.positions();
  s.readerSample = firstScan * channels_;
  s.readerChannel = positions - 1;
  s.fillScan = firstScan;
  const int n = std::min(positions, static_cast<int>(std::min(max.size(), min.size())));
  for (int p = 0; p < n; ++p) {
    stepper_.NextSample();
    max[static_cast<std::size_t>(p)] = stepper_.lastMaximum();
    min[static_cast<std::size_t>(p)] = stepper_.lastMinimum();
  }
  for (std::size_t p = static_cast<std::size_t>(n); p < max.size() && p < min.size(); ++p) max[p] = min[p] = kNoDataSample;
  return true;
}

}  // namespace kx::pb
