// GOTIMEBOX under the scripted host over ten seconds recorded from 2020-09-13 12:26:40 (local
// time set to UTC): the cursor's date and time shown (with microseconds when asked), days
// stepped, typed times turned into scans, and refused times keeping it open.
#include "playback/measure/go_time_dialog.h"

#include <gtest/gtest.h>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/measure/tests/support/utc_time_zone.h"

namespace kx::pb::test {
namespace {

class GoTimeDialogTest : public PlaybackFileTest {
 protected:
  void SetUp() override {
    PlaybackFileTest::SetUp();
    RegisterGoTimeDialog();
    Fixture f;
    f.channels = 1;
    f.sampleInterval = 0.1;
    f.startTime = 1600000000;
    f.samples.assign(100, 0);
    WriteFixture("t.KVR", f);
    ASSERT_EQ(OpenFileLayer(file, "t.KVR"), 0);
  }
  UtcTimeZone utc;
  OpenFileState file;
};

TEST_F(GoTimeDialogTest, TypedTimesOfTheShownDayBecomeScans) {
  const char* const invalid = "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59.";
  const struct {
    const char* script;
    bool fractional;
    int result;
    std::int64_t scan;
    const char* box;
  } cases[] = {
      {"GOTIMEBOX: expect 3901=09-13-20, expect 3902=12:26:42, 3902=12:26:41.5, OK", false, 1, 15, nullptr},
      {"GOTIMEBOX: expect 3902=12:26:42.500000, 3902=12:26:47, OK", true, 1, 70, nullptr},
      {"GOTIMEBOX: 3902=12:26, OK", false, 1, 0, "Specified time is before earliest data in file."},
      {"GOTIMEBOX: 3903, expect 3901=09-14-20, 3902=12:26:41, OK", false, 1, 99,
       "Specified time is after latest data in file."},
      {"GOTIMEBOX: 3903, 3904, 3904, expect 3901=09-12-20, 3902=23:59, OK", false, 1, 0,
       "Specified time is before earliest data in file."},
      {"GOTIMEBOX: 3902=12:61, OK, Cancel", false, 0, -1, invalid},
      {"GOTIMEBOX: 3902=12, OK, Cancel", false, 0, -1, invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const std::size_t boxes = host.boxes().size();
    host.scriptDialog(c.script);
    TimePositions positions(file);
    std::int64_t scan = -1;
    EXPECT_EQ(GoToTimeDialog(0, file, positions, 25, {}, c.fractional, scan), c.result);
    EXPECT_EQ(scan, c.scan);
    if (c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    }
  }
}

}  // namespace
}  // namespace kx::pb::test
