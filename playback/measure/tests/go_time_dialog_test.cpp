// GOTIMEBOX under the scripted host over ten seconds recorded from 2020-09-13 12:26:40 (local
// time set to UTC): the cursor's date and time shown (with microseconds when asked), days
// stepped, typed times turned into scans, and refused times keeping it open.
#include "playback/measure/go_time_dialog.h"

#include <gtest/gtest.h>

#include "playback/file/data_file_open.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/marks/readout_text.h"
#include "playback/measure/tests/support/utc_time_zone.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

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
    std::string script;
    bool fractional;
    int result;
    std::int64_t scan;
    const char* box;
  } cases[] = {
      {Script("GOTIMEBOX", {Expect(kGoTimeDate, "09-13-20"), Expect(kGoTimeEdit, "12:26:42"),
                            Type(kGoTimeEdit, "12:26:41.5"), "OK"}),
       false, 1, 15, nullptr},
      {Script("GOTIMEBOX", {Expect(kGoTimeEdit, "12:26:42.500000"), Type(kGoTimeEdit, "12:26:47"), "OK"}), true, 1, 70,
       nullptr},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12:26"), "OK"}), false, 1, 0,
       "Specified time is before earliest data in file."},
      {Script("GOTIMEBOX",
              {Click(kGoTimeNextDate), Expect(kGoTimeDate, "09-14-20"), Type(kGoTimeEdit, "12:26:41"), "OK"}),
       false, 1, 99, "Specified time is after latest data in file."},
      {Script("GOTIMEBOX", {Click(kGoTimeNextDate), Click(kGoTimePreviousDate), Click(kGoTimePreviousDate),
                            Expect(kGoTimeDate, "09-12-20"), Type(kGoTimeEdit, "23:59"), "OK"}),
       false, 1, 0, "Specified time is before earliest data in file."},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12:61"), "OK", "Cancel"}), false, 0, -1, invalid},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12"), "OK", "Cancel"}), false, 0, -1, invalid},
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

// The time the status line shows for a scan (to the microsecond), typed into the box or taken as
// it stands, finds that scan, also at rates whose times fall between microseconds and where a
// scan's time lies less than half a microsecond before a whole second (shown as that second).
TEST_F(GoTimeDialogTest, AScansShownTimeTypedBackFindsThatScan) {
  constexpr int kScans = 40;
  const double intervals[] = {1.0 / 3, 1.0 / 7, 1.0 / 30, 0.0015, 0.001, 0.1, 2.5, 0.9999996, 2.9999998};
  TimeTextOptions shownAs;
  shownAs.fractionalSeconds = true;
  for (const double interval : intervals) {
    Fixture f;
    f.channels = 2;
    f.sampleInterval = interval;
    f.startTime = 1600000000;
    f.samples.assign(2 * kScans, 0);
    WriteFixture("rate.KVR", f);
    OpenFileState rate;
    ASSERT_EQ(OpenFileLayer(rate, "rate.KVR"), 0);
    TimePositions positions(rate);
    for (std::int64_t k = 0; k < kScans; ++k) {
      SCOPED_TRACE(testing::Message() << "interval " << interval << ", scan " << k);
      // "C: mm-dd-yy " before the time of day.
      const std::string shown = FormatSampleTimeText(shownAs, positions.SampleToTime(2 * k)).substr(12);
      std::int64_t scan = -1;
      host.scriptDialog(Script("GOTIMEBOX", {Expect(kGoTimeEdit, shown), "OK"}));
      ASSERT_EQ(GoToTimeDialog(0, rate, positions, 2 * k, {}, true, scan), 1) << LastBox();
      EXPECT_EQ(scan, k) << "the cursor's own time taken as it stands";
      const std::int64_t elsewhere = k < kScans / 2 ? kScans - 1 : 0;
      host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, shown), "OK"}));
      ASSERT_EQ(GoToTimeDialog(0, rate, positions, 2 * elsewhere, {}, true, scan), 1) << LastBox();
      EXPECT_EQ(scan, k) << shown << " typed with the cursor on scan " << elsewhere;
    }
  }
}

// The same far into a long recording and after a pause (a stamped mark moves the clock), at the
// rates whose scan times fall between microseconds.
TEST_F(GoTimeDialogTest, AScansShownTimeFarIntoTheFileAndAfterAPauseFindsThatScan) {
  TimeTextOptions shownAs;
  shownAs.fractionalSeconds = true;
  for (const int rate : {3, 7, 30, 120}) {
    const std::int64_t scans = 3600 * rate, mark = scans / 2;
    Fixture f;
    f.channels = 2;
    f.sampleInterval = 1.0 / rate;
    f.startTime = 1600000000;
    f.samples.assign(std::size_t(2 * scans), 0);
    f.entries = {static_cast<std::int32_t>(mark), 2000};  // half way, stamped 2000 s: a pause of 200 s
    WriteFixture("long.KVR", f);
    OpenFileState file;
    ASSERT_EQ(OpenFileLayer(file, "long.KVR"), 0);
    TimePositions positions(file);
    ASSERT_GE((positions.SampleToTime(2 * mark) >> 32) - (positions.SampleToTime(2 * (mark - 1)) >> 32), 200u) << "the pause";
    for (const std::int64_t k : {std::int64_t{1}, mark - 2, mark - 1, mark, mark + 1, mark + 5, scans - 2, scans - 1}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, scan " << k);
      const std::string shown = FormatSampleTimeText(shownAs, positions.SampleToTime(2 * k)).substr(12);
      std::int64_t scan = -1;
      host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, shown), "OK"}));
      ASSERT_EQ(GoToTimeDialog(0, file, positions, 0, {}, true, scan), 1) << LastBox();
      EXPECT_EQ(scan, k) << shown;
      host.scriptDialog(Script("GOTIMEBOX", {Type(kGoTimeEdit, shown), "OK"}));
      ASSERT_EQ(GoToTimeDialog(0, file, positions, 2 * (scans - 1), {}, true, scan), 1) << LastBox();
      EXPECT_EQ(scan, k) << shown << " from the last scan";
    }
    CloseFileLayer(file);
  }
}

}  // namespace
}  // namespace kx::pb::test
