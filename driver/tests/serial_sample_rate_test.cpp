// Sample-rate selection: the documented cases, the mended divisions by zero, the baud rule, and
// the divisor-pair search against a plain reference search over a sweep of requests.
#include "driver/serial/baud_rule.h"
#include "driver/link/sample_rate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kx::serial {
namespace {

using namespace kx::link;

// Looks the limits up once from the given baud, so a test that changes portSpeed afterwards keeps
// the clockBase and maxRate found here.
RateState openState(RateFamily family, uint8_t code, uint8_t second, double baud) {
  RateState s;
  s.family = family;
  s.code = code;
  s.secondLetter = second;
  s.baudReal = baud;
  s.portSpeed = static_cast<uint32_t>(baud);
  RateLimits limits = rateLimitsFor(family, second, baud, false);
  s.clockBase = limits.clockBase;
  s.maxRate = limits.maxRate;
  return s;
}

TEST(SerialBaudRule, CodesAndNearestDivisor) {
  struct Case {
    uint16_t v;
    double baud;
  };
  // From 0xFFFF down to 0xFFFC each code doubles the baud, starting at 115200; the other values
  // are plain bauds. 10000 is 400 away from 115200 / 12 = 9600 and 472.7 away from 115200 / 11.
  const Case cases[] = {
      {0xFFFF, 115200}, {0xFFFE, 230400}, {0xFFFD, 460800}, {0xFFFC, 921600},
      {0x2580, 9600},   {0x2710, 9600},   // 10000: 9600 is nearer than 10472.7
      {0, 2},           {1, 2},       {0xE100, 57600},  {38400, 38400},
  };
  for (const Case& c : cases) {
    std::optional<double> baud = baudFromRequest(c.v);
    ASSERT_TRUE(baud.has_value()) << c.v;
    EXPECT_DOUBLE_EQ(*baud, c.baud) << c.v;
  }
  // 57601, 61440 and 65531 lie between the highest plain baud accepted above (0xE100 = 57600) and
  // the lowest code (0xFFFC); they must give no value instead of a rounded one.
  for (uint16_t v : {uint16_t{0xE101}, uint16_t{0xF000}, uint16_t{0xFFFB}}) EXPECT_FALSE(baudFromRequest(v).has_value()) << v;
}

TEST(SerialSampleRate, FamilyLimitsAndDocumentedCases) {
  RateState t0 = openState(RateFamily::t0, '0', 'Z', 38400);
  EXPECT_DOUBLE_EQ(t0.maxRate, 1200.0);
  EXPECT_DOUBLE_EQ(maximumRate(t0, 5000), 1200.0);
  // maximumRate also leaves its divisor in the state: 14745600 / 12288 = 1200.
  EXPECT_EQ(t0.rateDivisor, 12288u);

  EXPECT_DOUBLE_EQ(rateLimitsFor(RateFamily::series91x, 'Z', 115200, false).maxRate, 4800.0);
  EXPECT_DOUBLE_EQ(rateLimitsFor(RateFamily::series91x, 'Z', 115200, true).maxRate, 4800.0);

  RateState text = openState(RateFamily::text, '1', 'Z', 38400);
  text.listLength = 4;
  // The product of list length and rate is what is limited: 4 x 2500 = 10000, so the request is
  // halved.
  EXPECT_DOUBLE_EQ(maximumRate(text, 5000), 2500.0);

  // Below the family's minimum: raised to it.
  RateState low = openState(RateFamily::t0, '0', 'Z', 38400);
  EXPECT_DOUBLE_EQ(maximumRate(low, 1.0), 14745600.0 / 32768.0);

  // Families without a programmable clock answer their maximum.
  RateState z = openState(RateFamily::other, 'Z', 'Z', 9600);
  EXPECT_DOUBLE_EQ(maximumRate(z, 100), 480.0);
}

// The 'F' family scans at port speed / 24 (divisor 1) or port speed / (16 x d), d up to the
// 128 of fClockWord; the request gets the nearest of these rates.
TEST(SerialSampleRate, FFamilyRatesFollowItsPortSpeedAndDivisor) {
  struct Case {
    uint32_t portSpeed;
    double requested;
    double rate;
    uint32_t divisor;
  };
  // With 19200 / 24 = 800 and 19200 / 32 = 600, a request of 650 is nearer to 600 and 750 nearer
  // to 800. A request of 1 stops at divisor 128: 19200 / 2048 = 9.375. Zero and negative requests
  // get the fastest rate.
  const Case cases[] = {
      {19200, 5000, 800, 1},  {19200, 800, 800, 1},     {19200, 650, 600, 2},      {19200, 750, 800, 1},
      {19200, 400, 400, 3},   {19200, 100, 100, 12},    {19200, 1, 9.375, 128},    {19200, 0, 800, 1},
      {19200, -3, 800, 1},    {9600, 5000, 400, 1},     {9600, 100, 100, 6},
  };
  for (const Case& c : cases) {
    RateState f = openState(RateFamily::other, 'F', 'F', 4800);  // the request's baud, not the port's
    f.portSpeed = c.portSpeed;
    EXPECT_DOUBLE_EQ(maximumRate(f, c.requested), c.rate) << c.portSpeed << " " << c.requested;
    EXPECT_EQ(f.rateDivisor, c.divisor) << c.portSpeed << " " << c.requested;
    EXPECT_DOUBLE_EQ(f.lastMaximumRate, c.rate);
  }
  RateState f = openState(RateFamily::other, 'F', 'F', 4800);
  f.portSpeed = 19200;
  EXPECT_DOUBLE_EQ(sampleRate(f, 5000, true), 800.0) << "the fastest rate of the port";
}

TEST(SerialSampleRate, NonPositiveRequestsAndZeroMultiplierDoNotDivideByZero) {
  // NaN is listed because every ordered comparison with it is false: a guard such as request <= 0
  // would let it through.
  for (double request : {0.0, -5.0, std::nan("")}) {
    RateState z = openState(RateFamily::other, 'Z', 'Z', 9600);
    double max = maximumRate(z, request);
    EXPECT_TRUE(std::isfinite(max) && max > 0) << request;
    double rate = sampleRate(z, request, true);
    EXPECT_TRUE(std::isfinite(rate) && rate > 0) << request;
    RateState t0 = openState(RateFamily::t0, '0', 'Z', 38400);
    // Called for its effect on the state: it sets the rateDivisor from which sampleRate starts its
    // divisor search.
    maximumRate(t0, request);
    rate = sampleRate(t0, request, true);
    EXPECT_TRUE(std::isfinite(rate) && rate > 0) << request;
  }
  RateState d = openState(RateFamily::other, 'd', 'd', 9600);
  d.rateMultiplier = 0;  // before start_app_scan
  double rate = sampleRate(d, 100, true);
  EXPECT_TRUE(std::isfinite(rate));
  EXPECT_GE(d.rateMultiplierOut, 1u);
}

TEST(SerialSampleRate, OtherFamiliesPickTheNearestMultiplier) {
  RateState z = openState(RateFamily::other, 'Z', 'Z', 9600);  // maxRate 480
  EXPECT_DOUBLE_EQ(sampleRate(z, 100, true), 96.0);             // m = 4 (120) or 5 (96): 96 nearer
  EXPECT_EQ(z.rateMultiplierOut, 5u);
  EXPECT_EQ(z.rateMultiplierPair, 1u);
  EXPECT_DOUBLE_EQ(z.achievedRate, 96.0);
}

TEST(SerialSampleRate, TextListLengthCapsTheThroughput) {
  RateState text = openState(RateFamily::text, '1', 'Z', 38400);
  maximumRate(text, 10000);
  sampleRate(text, 10000, true);
  text.listLength = 11;
  applyTextListLimit(text, 11);
  // applyTextListLimit has to lower the rate already chosen: 11 entries at a rate of 1000 make
  // 11000. The 1e-9 absorbs rounding in the product.
  EXPECT_LE(11 * text.achievedRate, 11000.0 + 1e-9);
  text.listLength = 4;
  sampleRate(text, 5000, true);
  EXPECT_LE(text.achievedRate, 2500.0);
}

// The search as plainly described: every divisor of each range in turn.
DivisorPair referenceSearch(uint32_t ticks, uint32_t first) {
  DivisorPair best;
  uint64_t bestError = UINT64_MAX;
  // Each pass covers the divisors c to 2c - 1. Starting at 1 or more avoids a division by zero and
  // a c that doubling would leave at 0.
  for (uint64_t c = std::max<uint32_t>(1, first);; c *= 2) {
    uint32_t last = 0;
    for (uint64_t j = c; j < 2 * c; ++j) {
      uint32_t m = static_cast<uint32_t>(ticks / j);
      // Rounds to the nearest multiplier; an exact half stays down, as with 2058 / 4, which gives
      // 514.
      if (2 * (ticks % j) > j) ++m;
      // Recorded before the range check, because the end test after the loop must also see a
      // multiplier that was too large.
      last = m;
      if (m > 0x7FFF || m == 0) continue;
      uint64_t error = static_cast<uint64_t>(std::llabs(static_cast<long long>(j * m) - ticks));
      // Strictly smaller, so the lowest divisor wins among equal errors. For 100001 ticks from
      // divisor 1, the divisors 1 to 3 need multipliers above 32767; 4 x 25000 misses by 1, as do
      // the best products of 5, 6 and 7, and 4 is kept.
      if (error < bestError) {
        bestError = error;
        best = {static_cast<uint32_t>(j), m, true};
        if (error == 0) return best;
      }
    }
    // Goes on to the next range only if this one's largest divisor still needs a multiplier of
    // more than 15 bits and the next range starts within 15 bits.
    if (last < 0x8000 || 2 * c > 0x7FFF) return best;
  }
}

TEST(SerialSampleRate, DivisorPairSearchEqualsThePlainSearchOverASweep) {
  struct Family {
    RateFamily family;
    uint8_t code;
    double baud;
    uint32_t divisors[3];
  };
  const Family families[] = {
      {RateFamily::t0, '0', 38400, {1, 12288, 30000}},
      {RateFamily::series91x, 'G', 115200, {3, 50, 128}},
      {RateFamily::text, '1', 38400, {75, 300, 4000}},
  };
  for (const Family& fam : families) {
    for (uint32_t rd : fam.divisors) {
      RateState s = openState(fam.family, fam.code, 'Z', fam.baud);
      for (double request = 0.05; request < 20000; request *= 1.37) {
        s.rateDivisor = rd;
        double achieved = sampleRate(s, request, false);
        // Reference: both tick counts, nearest rate wins, first on a tie.
        double upper = s.clockBase / rd;
        // The slowest rate of the first range: its last divisor, 2 x rd - 1, with the largest
        // multiplier. For rd 3 that is 5 x 32767 ticks; for rd 30000 the divisor 59999 still fits
        // the 16-bit cast.
        double lower = s.clockBase / (static_cast<uint16_t>(2 * rd - 1) * 32767.0);
        double r = std::max(std::min(request, upper), lower);
        uint32_t o = static_cast<uint32_t>(std::floor(s.clockBase / r));
        DivisorPair a = referenceSearch(o, rd), b = referenceSearch(o + 1, rd);
        ASSERT_TRUE(a.found || b.found);
        DivisorPair want = a;
        auto dist = [&](const DivisorPair& p) { return std::fabs(s.clockBase / (double(p.divisor) * p.multiplier) - r); };
        // dist is evaluated only when both pairs were found; a tie keeps a, the pair of the lower
        // tick count.
        if (!a.found || (b.found && dist(b) < dist(a))) want = b;
        ASSERT_EQ(s.rateMultiplierPair, want.divisor) << fam.code << " rd " << rd << " request " << request;
        ASSERT_EQ(s.rateMultiplierOut, want.multiplier) << fam.code << " rd " << rd << " request " << request;
        EXPECT_DOUBLE_EQ(achieved, s.clockBase / (double(want.divisor) * want.multiplier));
      }
    }
  }
}

}  // namespace
}  // namespace kx::serial
