// Rate fitting, the first burst-counter guess, the rate warnings and the rate labels.
#include "devicemanager/logger/sample_rate.h"

#include <gtest/gtest.h>

namespace kx::dm {
namespace {

// The rate is 14400 / (burst + 1) x channels / (divider + channels + storage). For the first case
// that is 900 x 16 / (32 + 16) = 300, and for the storage case 14400 x 4 / (53 + 4 + 1) = 57600 /
// 58.
TEST(FitSampleRate, FindsTheNearestBurstAndDivider) {
  struct Case {
    int channels, storage, rangeSet;
    double desired;
    double rate;
    int burst, divider;
  };
  const Case cases[] = {
      // The search starts at 13 for the first range set and stops at an exact rate.
      {16, 0, 0, 300, 300, 15, 32},
      {16, 0, 1, 300, 300, 0, 752},
      {1, 0, 0, 1010, 14400.0 / 14, 13, 0},
      // Two pairs give the same rate: the first found is kept.
      {4, 1, 1, 1000, 57600.0 / 58, 0, 53},
      // 28800 / 6400 - 2 = 2.5 rounds to the even 2.
      {2, 0, 1, 6400, 7200, 0, 2},
      // No channel recorded: fitted as one channel.
      {0, 0, 1, 100, 100, 0, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels at " << c.desired);
    KX_913 config;
    config.channelCount = static_cast<std::int16_t>(c.channels);
    config.storageEnabled = static_cast<std::int16_t>(c.storage);
    config.gainRangeSet = static_cast<std::int16_t>(c.rangeSet);
    // The fitted rate is both returned and stored, and it may differ from the desired one: 1010
    // becomes 14400 / 14, about 1028.6.
    EXPECT_DOUBLE_EQ(FitSampleRate(config, c.desired), c.rate);
    EXPECT_DOUBLE_EQ(config.sampleRate, c.rate);
    EXPECT_EQ(config.burstCounter, c.burst);
    EXPECT_EQ(config.srDivider, c.divider);
    // A count of 0 is raised to 1 in the configuration itself, which keeps later divisions by the
    // count valid.
    EXPECT_GE(config.channelCount, 1);
  }
}

// The fitted rate is the total over all channels, so one channel gets 300 / 16 = 18.75. A scan
// lasts divider plus channels, 32 + 16 = 48 ticks of 1/900 s.
TEST(FitSampleRate, PerChannelRateAndIntervalFollowTheFit) {
  KX_913 config;
  config.channelCount = 16;
  FitSampleRate(config, 300);
  EXPECT_DOUBLE_EQ(PerChannelRate(config), 18.75);
  EXPECT_DOUBLE_EQ(SampleInterval(config), 48.0 / 900.0);
}

TEST(FitSampleRate, ExtremeRatesStayWithinTheCounters) {
  // Zero and negative rates must still give a positive fit, and a rate above the clock must end at
  // or below it, with both counters inside their limits.
  for (double desired : {0.0, -5.0, 1e-9, 1e9}) {
    SCOPED_TRACE(desired);
    KX_913 config;
    config.channelCount = 3;
    const double fitted = FitSampleRate(config, desired);
    EXPECT_GT(fitted, 0);
    EXPECT_LE(fitted, BASE_CLOCK_HZ);
    EXPECT_GE(config.srDivider, 0);
    EXPECT_LE(config.srDivider, MAX_SR_DIVIDER);
    EXPECT_GE(config.burstCounter, 0);
    EXPECT_LE(config.burstCounter, MAX_BURST_COUNTER);
  }
}

// A guess of -1 means that no counter value reaches the rate, which differs from a limited guess:
// 50 Hz asks for 287 and gets 255. In the last case storage counts as one more channel, which
// makes the factor 3 + 1 = 4.
TEST(ComputeBurstCounter, FirstGuessByVariant) {
  struct Case {
    int channels, storage;
    bool highRate;
    double desired;
    int burst;
  };
  const Case cases[] = {
      {1, 0, false, 300, 47},     // 14400 / 300 - 1
      {1, 0, false, 20000, 0},    // negative guesses give 0
      {1, 0, false, 50, 255},     // above 255 while reachable
      {1, 0, false, 0.001, -1},   // beyond the counter
      {1, 0, true, 0.01, 43},     // 14400 / 327.68 - 1 = 42.94 -> 42 + 1
      {1, 0, true, 1, 0},         // q below 0
      {3, 1, true, 0.02, 87},     // 4 x 14400 / (32771 x 0.02) - 1 = 86.88 -> 86 + 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.desired << (c.highRate ? " high-rate" : ""));
    KX_913 config;
    config.channelCount = static_cast<std::int16_t>(c.channels);
    config.storageEnabled = static_cast<std::int16_t>(c.storage);
    EXPECT_EQ(ComputeBurstCounter(config, c.desired, c.highRate), c.burst);
  }
}

TEST(RateWarnings, ThresholdsOfChangeAndConfigure) {
  // A null pointer stands for no warning. The limits themselves belong to the lower step: 2000
  // gives nothing and 7200 does not yet give the gaps warning.
  struct Case { double rate; const char* change; const char* configure; };
  const Case cases[] = {
      {2000, nullptr, nullptr},
      {2000.5, kFastCardWarning, nullptr},
      {7200, kFastCardWarning, nullptr},
      {7200.5, kGapsWarning, kFastCardWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const auto change = RateChangeWarning(c.rate);
    const auto configure = ConfigureWarning(c.rate);
    EXPECT_EQ(change.has_value(), c.change != nullptr);
    // Presence is compared first, and the texts only when both exist, so a mismatch fails the test
    // without reading an empty optional or a null pointer.
    if (change && c.change) {
      EXPECT_EQ(*change, c.change);
    }
    EXPECT_EQ(configure.has_value(), c.configure != nullptr);
    if (configure && c.configure) {
      EXPECT_EQ(*configure, c.configure);
    }
  }
}

TEST(SampleRateLimits, OneChannelReachesFromTheSlowestScanToTheBaseClock) {
  KX_913 config;
  config.channelCount = 1;
  const RateLimits limits = SampleRateLimits(config);
  // The slowest scan uses the largest burst step, 14400 / 256 = 56.25, and 32768 ticks. The
  // fastest has burst and divider at 0, which leaves one tick per scan at the full clock.
  EXPECT_DOUBLE_EQ(limits.minimum, 56.25 / 32768);
  EXPECT_DOUBLE_EQ(limits.maximum, 14400);
}

// The burst counter stays as it is and only the divider follows the count. The new values give 900
// x 4 / (8 + 4) = 300.
TEST(RescaleDivider, KeepsTheDesiredRateForANewChannelCount) {
  KX_913 config;
  config.burstCounter = 15;  // 900 scans of one tick per second
  RescaleDivider(config, 4, 300);
  EXPECT_EQ(config.channelCount, 4);
  EXPECT_EQ(config.srDivider, 8);  // 900 x 4 / 300 - 4
  EXPECT_DOUBLE_EQ(config.sampleRate, 300);
}

}  // namespace
}  // namespace kx::dm
