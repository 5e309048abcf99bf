/*
 * Checks the arithmetic that turns a requested rate or interval into hardware settings, and the
 * text a number is shown as. ComputeRateDivisors splits the clock into a divisor and a count per
 * point, within the limits ClockOf gives for a board revision and device. BoardTimerFor does the
 * same for a timer with 0.8 microsecond ticks. The functions are called directly with tables of
 * inputs, without a device.
 */
#include "playback/dac/rate_divisors.h"

#include <gtest/gtest.h>

namespace kx::pb::dac {
namespace {

struct DivisorCase {
  const char* what;
  DacClock clock;
  double request;
  std::uint32_t divisor, count;
  bool reduced;
};

TEST(ComputeRateDivisors, ChoosesTheDivisorAndCountOfTheNearestRate) {
  // The fields are the clock in Hz, the smallest divisor allowed and the divisor the search starts
  // from.
  const DacClock c16{16000000.0, 193, 193};
  const DivisorCase cases[] = {
      {"exact divisor ends the search", c16, 1000, 200, 80, false},
      {"above the maximum: lowered to clock / 193", c16, 100000, 193, 1, true},
      {"count over 32768: the divisor range doubles", c16, 1, 800, 20000, false},
      {"the second target's rate is nearer", c16, 40000.9, 200, 2, false},
      {"the second target wins with another divisor", c16, 7777.7, 294, 7, false},
      {"the parameter file's divisor starts the search", {16000000.0, 193, 1000}, 5000, 1600, 2, false},
      {"above clock / start divisor: the minimum starts it", {16000000.0, 193, 1000}, 50000, 320, 1, false},
      {"24 MHz clock", {24000000.0, 289, 289}, 777.7, 381, 81, false},
  };
  // Divisor times count approximates clock / request: 16000000 / 1000 = 16000 = 200 * 80, and
  // 16000000 / 40000.9 is just under 400 = 200 * 2.
  for (const DivisorCase& k : cases) {
    SCOPED_TRACE(k.what);
    const RateDivisors r = ComputeRateDivisors(k.clock, k.request);
    EXPECT_EQ(r.divisor, k.divisor);
    EXPECT_EQ(r.count, k.count);
    EXPECT_EQ(r.reduced, k.reduced);
    EXPECT_LE(r.count, kMaxBurstCount);
  }
  const RateDivisors reduced = ComputeRateDivisors(c16, 100000);
  // A request that is too fast is replaced by the highest rate possible, so the caller can show
  // the rate really used.
  EXPECT_DOUBLE_EQ(reduced.request, 16000000.0 / 193);
  EXPECT_DOUBLE_EQ(ComputeRateDivisors(c16, 1000).interval(c16), 0.001);
}

TEST(ComputeRateDivisors, ClockFollowsTheBoardRevisionAndDevice) {
  EXPECT_EQ(ClockOf('B', 0, 0).clock, 16000000.0);
  EXPECT_EQ(ClockOf('B', 0, 0).minDivisor, 193u);
  EXPECT_EQ(ClockOf('C', 0, 0).clock, 24000000.0);
  EXPECT_EQ(ClockOf('C', 0, 0).minDivisor, 289u);
  // As a signed char 0xC3 is -61, which is below 'C' and therefore gets the slower clock.
  EXPECT_EQ(ClockOf(static_cast<signed char>(0xC3), 0, 0).clock, 16000000.0);  // compared as signed
  EXPECT_EQ(ClockOf('C', 9, 0).minDivisor, 64u);
  // A start divisor below the minimum is raised to it; 500 is above 193 and is kept.
  EXPECT_EQ(ClockOf('B', 0, 100).startDivisor, 193u);
  EXPECT_EQ(ClockOf('B', 0, 500).startDivisor, 500u);
}

TEST(BoardTimerFor, ProgramsDivisorAndPrescalerWithFloorAndCap) {
  struct {
    double interval;
    std::uint32_t divisor, prescaler;
    double runs;
  } const cases[] = {
      {1e-6, 13, 0, 13 * 0.0000008},        // divisor floor 13 without prescaler
      {0.01, 12500, 0, 0.01},
      {0.0262144, 32768, 0, 0.0262144},     // the largest divisor without prescaler
      {0.0262152, 16384, 1, 0.0262144},
      {1, 32051, 38, 32051 * 39 * 0.0000008},
      {5000, 32767, 38146, 32767 * 38147 * 0.0000008},  // capped at 1000 s
  };
  // For 0.0262152 s the timer needs 32769 ticks, one too many for the divisor alone, so prescaler
  // 1 halves the clock and 16384 * 2 = 32768 ticks remain.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.interval);
    const BoardTimer t = BoardTimerFor(k.interval);
    EXPECT_EQ(t.divisor, k.divisor);
    EXPECT_EQ(t.prescaler, k.prescaler);
    EXPECT_NEAR(t.interval, k.runs, 1e-12);
  }
  EXPECT_EQ(BoardTimerFor(1000).prescaler, BoardTimerFor(5000).prescaler);
}

TEST(FormatFixedPoint, SixDigitsAndOnePoint) {
  struct {
    double value;
    const char* text;
    int result;
  } const cases[] = {
      {1000, "1000.00", 0},       {0.5, ".500000", 0},      {-2.5, "2.50000", 0},
      {123456.4, "123456.", 0},   {1234567, "123456*", 1},  {1e-7, ".000000", -1},
      {0.0012345, ".001235", 0},  {9.9999996, "10.0000", 0}, {16000000.0 / 193, "82901.6", 0},
  };
  // The text is seven characters wide, point included, and drops the sign. A number with more than
  // six whole digits ends in an asterisk with result 1; one too small to show gives zeros with -1.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.value);
    const FixedPointText t = FormatFixedPoint(k.value);
    EXPECT_EQ(t.text, k.text);
    EXPECT_EQ(t.result, k.result);
  }
}

}  // namespace
}  // namespace kx::pb::dac
