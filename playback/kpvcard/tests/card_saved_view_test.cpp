// File Save in KPVCARD keeps the view the user left: a complete card recording reopens with the
// same compression, cursor and marker; a ring saved complete keeps the marker on the same scan in
// its new order, where the cursor's scan is the first, in the file and in the window that stays open.
#include <gtest/gtest.h>

#include "playback/card/card_edition.h"
#include "playback/file/time_positions.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/program/view_calls.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Script;
using ui::test::Type;

class CardSavedView : public CardWindowRig {
 protected:
  std::int64_t MarkerScan() { return p().file.view.markerSample / p().file.N; }
  // Expansion 2, the marker on scan 50 and the cursor on `cursor`, then File Save.
  void ViewAndSave(std::int64_t cursor) {
    host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "-2"), "OK"}));
    DoMenuCommand(p(), window, kCmdCompression);
    SetMarkerThenCursor(50, cursor);
    ASSERT_EQ(CursorScan(p()), cursor);
    ASSERT_EQ(MarkerScan(), 50);
    host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?" where it is asked
    ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
    Pump();
    Close();
  }
};

TEST_F(CardSavedView, ACompleteRecordingReopensShowingWhatTheUserSaw) {
  Write({.state = 0x00});
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  ViewAndSave(150);
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  EXPECT_EQ(p().display.layout.E, 2);
  EXPECT_EQ(CursorScan(p()), 150);
  EXPECT_TRUE(p().timeMarkerOn);
  EXPECT_EQ(MarkerScan(), 50);
}

TEST_F(CardSavedView, ARingSavedCompleteKeepsTheMarkerOnItsScanInTheNewOrder) {
  Write({.state = 0x80, .dataBytes = 3200u, .writePosition = 120});
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  ViewAndSave(100);  // the cursor's scan becomes the oldest of the 400
  Open();
  ASSERT_TRUE(p().fileOpen) << LastBox();
  EXPECT_EQ(RecordingState(p().file), 0xC0);
  EXPECT_EQ(p().display.layout.E, 2);
  EXPECT_EQ(CursorScan(p()), 0);
  EXPECT_EQ(MarkerScan(), 350);
}

// The window stays open on a ring saved complete from its oldest scan (the cursor on the write
// position, where Go to Recent puts it): the time marker stays on the scan the user put it on, in
// the newest part, in the older part, on the newest or the oldest scan, showing the same samples
// recorded at the same time.
TEST_F(CardSavedView, ARingSavedCompleteKeepsTheMarkerOnItsScanInTheOpenWindow) {
  constexpr std::int64_t kCursor = 120;
  for (const std::int64_t marker : {50, 300, 399, 119, 120}) {
    SCOPED_TRACE(marker);
    Write({.state = 0x80, .dataBytes = 3200u, .writePosition = 120});
    Open();
    SetMarkerThenCursor(marker, kCursor);
    ASSERT_TRUE(p().timeMarkerOn);
    ASSERT_EQ(MarkerScan(), marker);
    const auto shown = [&] {
      return std::make_pair(ScanWords(p().file.view.markerSample),
                            EditionSampleTime(p().file, *p().positions, p().file.view.markerSample));
    };
    const auto before = shown();
    host.answerBox(ui::IDYES);  // "Is acquisition complete on this file?"
    ui::SendMessage(window, ui::WM_COMMAND, kCmdSave, 0);
    Pump();
    ASSERT_EQ(RecordingState(p().file), 0xC0) << LastBox();
    EXPECT_TRUE(p().timeMarkerOn);
    EXPECT_EQ(shown(), before) << "the marker now on scan " << MarkerScan();
    EXPECT_EQ(p().timeMarker.markerSample, p().file.view.markerSample) << "the marker the display flags";
    Close();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
