// The edition's dialogs under the scripted host: GOTIMEBOX on whole seconds (hh:mm, fractions
// dropped, seconds beyond 60 and hours or minutes out of range refused, the date stepped by
// days, at most 8 characters typed), and SEARCHINGBOX, whose Cancel ends the search of an open
// and leaves the main window enabled.
#include "playback/card/card_dialogs.h"

#include <gtest/gtest.h>

#include <ctime>

#include "playback/card/card_header.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/measure/go_time_dialog.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Click;
using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

// Calendar seconds of a local date and time.
std::uint32_t Local(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<std::uint32_t>(std::mktime(&tm));
}

class CardDialogs : public CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    RegisterCardDialogs();
  }
  // Two hours of one channel, one scan a second, from 12:00:00 local time on 13 September 2020.
  void OpenTwoHours() {
    CardFixture f;
    f.channels = 1;
    f.samples = CardSamples(1, 7200);
    f.startTime = Local(2020, 9, 13, 12, 0, 0);
    f.stopTime = f.startTime + 7200;
    ASSERT_EQ(Open(f), 0) << LastBox();
  }
};

TEST_F(CardDialogs, GoToTimeTakesWholeSecondsOfTheShownDay) {
  OpenTwoHours();
  struct Case {
    std::string script;
    int result;
    std::int64_t scan;
    const char* box;
  };
  const std::vector<Case> cases = {
      {Script("GOTIMEBOX",
              {Expect(kGoTimeDate, "09-13-20"), Expect(kGoTimeEdit, "12:00:00"), Type(kGoTimeEdit, "12:30"), "OK"}),
       1, 1800, nullptr},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12:1:2.5"), "OK"}), 1, 62, nullptr},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "13:00:00000"), Expect(kGoTimeEdit, "13:00:00"), "OK"}), 1, 3600,
       nullptr},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12:30:61"), "OK", "Cancel"}), 0, -1,
       "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12"), "OK", "Cancel"}), 0, -1,
       "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "12:75"), "OK", "Cancel"}), 0, -1,
       "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."},
      {Script("GOTIMEBOX", {Type(kGoTimeEdit, "24:00"), "OK", "Cancel"}), 0, -1,
       "Time is invalid. Enter 24-hour value from 0:00 to 23:59:59."},
      {Script("GOTIMEBOX", {Click(kGoTimeNextDate), Click(kGoTimeNextDate), Click(kGoTimePreviousDate),
                            Expect(kGoTimeDate, "09-14-20"), Type(kGoTimeEdit, "12:00"), "OK"}),
       1, 7199, "Specified time is after latest data in file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::size_t boxes = host.boxes().size();
    host.scriptDialog(c.script);
    TimePositions positions(state);
    std::int64_t scan = -1;
    EXPECT_EQ(GoTimeDialog(0, state, positions, 0, scan), c.result);
    EXPECT_EQ(scan, c.scan);
    if (c.box) {
      EXPECT_EQ(LastBox(), c.box);
    } else {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    }
  }
}

TEST_F(CardDialogs, CancelInTheSearchingBoxEndsTheSearch) {
  CardFixture f;
  f.channels = 2;
  f.samples = CardSamples(2, 200000);
  f.recordingState = 0xC0;
  f.optionWord = 0x1000;
  f.stopTime = f.startTime + 200000;
  const ui::HWND main = ui::CreateWindowEx(0, "Static", "main", ui::WS_VISIBLE, 0, 0, 100, 100, 0, 0);
  int result = 0;
  {
    SearchingBox box(main);
    EXPECT_FALSE(ui::IsWindowEnabled(main));
    ASSERT_NE(box.window(), 0u);
    EXPECT_EQ(ui::DialogTemplateName(box.window()), "SEARCHINGBOX");
    // The user's Cancel waits in the queue; the search serves it at its next block.
    ui::PostMessage(box.window(), ui::WM_COMMAND, ui::IDCANCEL, 0);
    edition.watchSearch = [&](ui::HWND) { return std::make_unique<MarkSearchWatch>([&] { return box.Cancelled(); }); };
    result = Open(f);
  }
  EXPECT_EQ(result, kOpenSearchFailed);
  EXPECT_TRUE(state.markImage.empty());
  EXPECT_TRUE(ui::IsWindowEnabled(main));
  ui::DestroyWindow(main);
}

}  // namespace
}  // namespace kx::pb::card::test
