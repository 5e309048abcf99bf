// Go to Time: typed times accepted and refused, days stepped and shown, and the typed time of a
// day found as a scan of a fixture recorded from a known second (local time set to UTC).
#include "playback/measure/go_to_time.h"

#include <gtest/gtest.h>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/measure/tests/support/utc_time_zone.h"

namespace kx::pb::test {
namespace {

// Seconds may be left out and then count as 0, but a lone hour such as "12" is refused. The edges
// 0:00 and 23:59:59 are accepted, while hour 24, minute 60 and negative parts are not.
TEST(TimeOfDayText, HoursMinutesAndSecondsOutOfRangeAreRefused) {
  const struct {
    const char* text;
    bool accepted;
    unsigned hours, minutes;
    double seconds;
  } cases[] = {
      {"12:34", true, 12, 34, 0},     {"12:34:56.25", true, 12, 34, 56.25}, {"0:00", true, 0, 0, 0},
      {"23:59:59", true, 23, 59, 59}, {"12", false, 0, 0, 0},               {"", false, 0, 0, 0},
      {"24:00", false, 0, 0, 0},      {"12:60", false, 0, 0, 0},            {"12:30:61", false, 0, 0, 0},
      {"12:30:-1", false, 0, 0, 0},   {"-1:30", false, 0, 0, 0},            {"99:99", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto t = ParseTimeOfDay(c.text);
    ASSERT_EQ(t.has_value(), c.accepted) << c.text;
    // A refused text holds no time, so reading its fields below would be undefined.
    if (!t) continue;
    EXPECT_EQ(t->hours, c.hours) << c.text;
    EXPECT_EQ(t->minutes, c.minutes) << c.text;
    EXPECT_DOUBLE_EQ(t->seconds, c.seconds) << c.text;
  }
}

class GoToTimeTest : public PlaybackFileTest {
 protected:
  // The expected days and midnights hold only while local time is UTC, so this member is in place
  // before each test body runs.
  UtcTimeZone utc;
};

// 1600000000 is 2020-09-13 12:26:40 UTC.
constexpr std::int64_t kStart = 1600000000, kMidnight = 1599955200;

TEST_F(GoToTimeTest, DaysStepAndShowAsMonthDayYear) {
  // 12:26:40 is 44800 seconds into the day, and 1600000000 - 44800 = 1599955200.
  EXPECT_EQ(LocalMidnight(kStart), kMidnight);
  EXPECT_EQ(DayText(kStart), "09-13-20");
  EXPECT_EQ(DayText(StepDay(kMidnight, 1)), "09-14-20");
  // UTC has no clock changes, so one day back is exactly 86400 seconds.
  EXPECT_EQ(StepDay(kMidnight, -1), kMidnight - 86400);
}

TEST_F(GoToTimeTest, TheTypedTimeOfTheKeptDayBecomesItsScan) {
  Fixture f;
  f.channels = 1;
  f.sampleInterval = 0.1;
  f.startTime = static_cast<std::uint32_t>(kStart);
  f.samples.assign(100, 0);  // 10 seconds: 12:26:40.0 to 12:26:49.9
  WriteFixture("t.KVR", f);
  OpenFileState file;
  ASSERT_EQ(OpenFileLayer(file, "t.KVR"), 0);
  TimePositions positions(file);
  const struct {
    const char* text;
    std::int64_t scan;
    std::optional<std::uint32_t> message;
  } cases[] = {
      {"12:26:42.5", 25, {}},   {"12:26:40", 0, {}}, {"12:26:49.9", 99, {}},
      {"12:26:30", 0, 134},     {"12:27", 99, 135},
  };
  for (const auto& c : cases) {
    const auto t = ParseTimeOfDay(c.text);
    ASSERT_TRUE(t);
    // The upper 32 bits of the result are whole seconds. "12:26:42.5" gives 1599955200 + 44802 =
    // 1600000002 there, so the check below drops the fraction before comparing.
    const std::uint64_t T = TimeOnDay(kMidnight, *t);
    EXPECT_EQ(T >> 32, static_cast<std::uint64_t>(kMidnight + t->hours * 3600 + t->minutes * 60 + static_cast<int>(t->seconds)));
    // 12:26:42.5 lies 2.5 s after the start, which at 0.1 s per scan is scan 25. A time outside
    // the recording still yields a scan, the nearest end, together with a message: 12:26:30 gives
    // scan 0 with 134, and 12:27 gives scan 99 with 135.
    const GoToTimeResult r = positions.GoToTime(T, 7, {}, true);
    EXPECT_EQ(r.scan, c.scan) << c.text;
    EXPECT_EQ(r.message, c.message) << c.text;
  }
}

}  // namespace
}  // namespace kx::pb::test
