// Sample-rate selection: the family's clock and limits, the clamp of a requested rate
// (kx_maximum_rate), the divisor-pair search (kx_sample_rate) and the text family's throughput
// limit. Pure arithmetic over a RateState that the exports load from and store back to the
// shared block.
#pragma once

#include <cstdint>

namespace kx::link {

enum class RateFamily : uint8_t { series91x, text, t0, other };

struct RateLimits {
  double clockBase = 16000000.0;
  double maxRate = 0;
};

struct RateState {
  // Fixed by kx_open (per process).
  RateFamily family = RateFamily::other;
  uint8_t code = 0;          // device code letter
  uint8_t secondLetter = 0;  // port-rule letter
  bool tcpBuild = false;
  double clockBase = 16000000.0;
  double maxRate = 0;
  double baudReal = 0;
  uint32_t portSpeed = 0;    // the speed the port runs at (the 'F' family's rates)
  // Shared block fields.
  uint32_t rateDivisor = 320;
  uint32_t rateMultiplierOut = 1;
  uint32_t rateMultiplierPair = 400;
  double achievedRate = 1000.0;
  double lastMaximumRate = 50000.0;
  uint32_t burstDivisor = 1;
  uint8_t rateMultiplier = 0;
  uint32_t fClockWord = 128;
  uint32_t listLength = 0;
};

// Clock and maximum rate of a family at a baud (TCP build: the 91x family is fixed at 4800).
RateLimits rateLimitsFor(RateFamily family, uint8_t secondLetter, double baudReal, bool tcpBuild);

// A divisor pair: clockBase / (divisor x multiplier) is the rate.
struct DivisorPair {
  uint32_t divisor = 0;
  uint32_t multiplier = 0;
  bool found = false;
};

// Searches, for tick count `ticks`, divisors from `firstDivisor` upwards range by range
// ([c, 2c), [2c, 4c) ...) for the pair with the smallest |divisor x multiplier - ticks|, the
// multiplier being ticks / divisor rounded (a remainder above half the divisor rounds up) and
// not above 0x7FFF. An exact pair ends the search; so does a range that held a usable pair or
// whose end passes 0x7FFF. The first pair found wins a tie.
DivisorPair searchDivisorPair(uint32_t ticks, uint32_t firstDivisor);

// kx_maximum_rate for an open device. Code 'F': the rate its port speed and divisor d give
// (d = 1: portSpeed / 24, else portSpeed / (16 d)), d stored as rateDivisor.
double maximumRate(RateState& s, double requested);
// kx_sample_rate: the achieved rate; multiplierOut / divisorOut receive the pair.
double sampleRate(RateState& s, double requested, bool serialBuild);
// The text family's rate limit after kx_list_length (n entries).
void applyTextListLimit(RateState& s, uint32_t n);

}  // namespace kx::link
