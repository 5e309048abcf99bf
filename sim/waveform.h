// Known test signals per channel, so that a test compares decoded samples exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace kx::sim {

enum class WaveKind : uint8_t { Ramp, Sine, Square, Constant };

struct Waveform {
  WaveKind kind = WaveKind::Ramp;
  int32_t amplitude = 8000;  // peak value (signed 16-bit range)
  uint32_t period = 64;      // scans per cycle
  int32_t offset = 0;        // added to every value (Constant: the value)
};

// Value (signed 16-bit, before the instrument's resolution) of a waveform at scan index n.
int16_t waveformValue(const Waveform& wave, uint64_t n);

// The default signal of a channel number: ramp, sine and square in turn, different periods.
Waveform defaultWaveform(uint32_t channel);

// Signals of all channels, indexed by channel number (the low byte of a channel word).
class WaveformTable {
 public:
  WaveformTable();
  const Waveform& forChannel(uint32_t channel) const;
  void set(uint32_t channel, const Waveform& wave);
  int16_t value(uint32_t channel, uint64_t n) const { return waveformValue(forChannel(channel), n); }

 private:
  std::vector<Waveform> waves_;
};

}  // namespace kx::sim
