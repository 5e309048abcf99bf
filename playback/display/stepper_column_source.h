// The display rings' column source on the file layer's sample stepper: one display column is
// one step of the stepper per channel position (the K scans of a compressed column combined by
// the stepper into minimum and maximum entries with their mark and time-marker flags).
#pragma once

#include "playback/display/display_rings.h"
#include "playback/file/sample_stepper.h"

namespace kx::pb {

class StepperColumnSource : public ColumnSource {
 public:
  // `channels`: N, the file's channels per scan.
  StepperColumnSource(SampleStepper& stepper, int channels);
  bool ReadColumn(std::int64_t firstScan, int scans, std::span<std::int16_t> max,
                  std::span<std::int16_t> min) override;

 private:
  SampleStepper& stepper_;
  int channels_;
};

}  // namespace kx::pb
