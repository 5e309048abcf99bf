// Test support: the rate context of a device letter with a 750 kHz clock, 57600 baud,
// sampleRateDivisor 100, burst divisor 150, a maximum aggregate rate of 2400 and 4 channels.
#pragma once

#include "acquisition/control/rate_rules.h"

namespace kx::acq::test {

inline RateContext RateContextOf(std::uint8_t letter) {
  RateContext c;
  c.letter = letter;
  c.groups = ClassifyDeviceLetter(letter).groups;
  c.sampleClock = 750000;
  c.baudRate = 57600;
  c.sampleRateDivisor = 100;
  c.maxUsbBurstDivisor = 150;
  c.maxAggregateRate = 2400;
  c.channels = 4;
  return c;
}

}  // namespace kx::acq::test
