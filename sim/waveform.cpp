// Integer-exact test signals: ramp, sine (rounded), square and constant.
#include "sim/waveform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kx::sim {
namespace {

// Saturates rather than wraps, so a sum of 40000 becomes 32767.
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

}  // namespace

int16_t waveformValue(const Waveform& wave, uint64_t n) {
  // A zero period counts as 1, which keeps the modulo and the divisions below defined.
  uint32_t period = wave.period == 0 ? 1 : wave.period;
  uint64_t phase = n % period;
  switch (wave.kind) {
    case WaveKind::Ramp: {
      // Rises from -amplitude to just below +amplitude over one period.
      int64_t span = 2 * static_cast<int64_t>(wave.amplitude);
      // Multiplying in 64 bits before dividing keeps the steps exact: amplitude 8000, period 64
      // and offset 0 give -8000 at phase 0, 0 at 32 and 7750 at 63.
      return clamp16(wave.offset - wave.amplitude + span * static_cast<int64_t>(phase) / period);
    }
    case WaveKind::Sine: {
      double angle = 2.0 * std::numbers::pi * static_cast<double>(phase) / period;
      return clamp16(wave.offset + std::lround(wave.amplitude * std::sin(angle)));
    }
    case WaveKind::Square:
      // With an odd period the low part is one scan longer; period 1 stays low.
      return clamp16(wave.offset + (phase < period / 2 ? wave.amplitude : -wave.amplitude));
    case WaveKind::Constant:
      return clamp16(wave.offset);
  }
  return 0;
}

// The moduli make the signals repeat every 120 channels. Channel 7 gets a sine of amplitude 11000,
// period 64 and offset 768.
Waveform defaultWaveform(uint32_t channel) {
  Waveform w;
  static const WaveKind kinds[] = {WaveKind::Ramp, WaveKind::Sine, WaveKind::Square};
  w.kind = kinds[channel % 3];
  w.amplitude = 4000 + 1000 * static_cast<int32_t>(channel % 8);
  w.period = 32 + 16 * (channel % 5);
  w.offset = static_cast<int32_t>(channel % 4) * 256;
  return w;
}

WaveformTable::WaveformTable() {
  waves_.reserve(256);
  for (uint32_t c = 0; c < 256; ++c) waves_.push_back(defaultWaveform(c));
}

// The mask keeps the index inside the 256 entries, so 0x108 shares entry 8.
const Waveform& WaveformTable::forChannel(uint32_t channel) const { return waves_[channel & 0xFF]; }

void WaveformTable::set(uint32_t channel, const Waveform& wave) { waves_[channel & 0xFF] = wave; }

}  // namespace kx::sim
