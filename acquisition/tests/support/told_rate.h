// Test support: the rate the simulated instrument was told, as the frames a second it makes for
// one scan, to set against a recorded header's seconds per scan.
#pragma once

#include <cstdint>

#include "sim/instrument.h"

namespace kx::acq::test {

// Frames a second the instrument makes for one scan of its n channels, from what it was told: the
// text family's "sr" divides 750000; the T0 family's "M" divisor its clock 14745600 and the 91x
// family's burst divisor its clock 14400, both for each sample of the scan; the 'F' family sends
// its line speed over 24 bits a sample, or over 16 x its burst divisor; the other families
// stream at their line's whole speed (two ten-bit characters a sample).
inline double ToldFramesPerSecond(sim::Instrument& i, std::uint8_t letter) {
  const double n = static_cast<double>(i.scanChannels().size());
  switch (letter) {
    case '1':
      return 750000.0 / i.divisor();
    case '0':
    case ':':
      return 14745600.0 / i.divisor() / n;
    case 'G':
    case 'I':
      return 14400.0 / i.seriesBurstDivisor() / n;
    case 'F':
      return (i.burstDivisor() <= 1 ? i.baud() / 24.0 : i.baud() / (16.0 * i.burstDivisor())) / n;
    default:
      return i.baud() / 20.0 / n;
  }
}

}  // namespace kx::acq::test
