// A ring the instrument completes while KPVCARD shows it, then File Save or an edit of the channel
// annotations, stopped at each write, sync, truncation, deletion or rename (N = 1, 2, ...): at
// the next open the marks found in the samples are each listed once, on the scan that carries
// them; the calibration or the annotation typed is the old or the new one; the cursor and the
// time marker lie on the scans the user had them on, or where the file had them before the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "playback/file/sample_reader.h"
#include "playback/file/side_files.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/kpvcard/card_program.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/calibration/calibration_dialogs.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "platform/syscalls.h"
#include "ui/tests/support/dialog_script.h"
#include "playback/card/card_edition.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

constexpr std::uint32_t kWritePosition = 120;
constexpr std::int64_t kMarker = 50, kCursor = 300;
constexpr double kSlope = 20.0 / 16384;

class CardCompletedRing : public CardWindowRig {
 protected:
  // 400 scans held in the samples with marks at stored scans 40, 119, 120 and 300 (120 the ring's
  // oldest once complete): still wrapping, or completed from scan 120 on.
  static CardFixture Ring(bool complete) {
    CardFixture f = UnmarkedRecording();
    for (unsigned s : {40u, 119u, 120u, 300u}) MarkScan(f, s, 1);
    f.recordingState = complete ? 0xC0 : 0x80;
    f.writePosition = kWritePosition;
    f.dataBytes = 400 * kScanBytes;
    f.stopTime = complete ? f.startTime + 400 : 0;
    return f;
  }
  // Channel 1's word of each listed mark's scan (it differs from scan to scan), sorted; every
  // listed scan must carry the mark's flags.
  std::vector<std::int16_t> MarkedScans() {
    EXPECT_EQ(LoadEventMarks(p().file), 0);
    std::vector<std::int16_t> words;
    const std::vector<EventMarkEntry>& image = p().file.markImage;
    for (std::size_t i = 0; i < image.size(); ++i) {
      const EventMarkEntry e = image[i];
      const std::int64_t scan = e < 0 ? -static_cast<std::int64_t>(e) : e;
      if (e >= 0) ++i;  // its stamp
      const std::vector<std::int16_t> w = ScanWords(scan * kN);
      EXPECT_EQ(w[0] & 3, 3) << "scan " << scan << " carries its mark";
      words.push_back(w[1]);
    }
    std::sort(words.begin(), words.end());
    return words;
  }
  struct Seen {
    std::vector<std::int16_t> marks, cursor, marker;
    double slope = 0;
  };
  Seen Look() {
    Seen s{MarkedScans(), ScanWords(CursorScan(p()) * kN), {}, p().file.record(0).calSlope};
    if (p().timeMarkerOn) s.marker = ScanWords(p().file.view.markerSample);
    return s;
  }
  // The ring opened while still wrapping, calibrated, the marker and the cursor set, then
  // completed by the instrument and found by the alarm (or, without it, by the save's own look at
  // the header): what the user sees then.
  Seen ShowCompleted(bool alarm) {
    WriteCardFixture("CARD0001.KVD", Ring(false));
    Open();
    p().selectedSlot = 0;
    host.scriptDialog(Script("FIXEDCALBOX", {Type(kFixedHighValue, "10"), Type(kFixedLowValue, "-10"), "OK"}));
    DoMenuCommand(p(), window, kCmdFixedCalibration);
    SetMarkerThenCursor(kMarker, kCursor);
    WriteCardFixture("CARD0001.KVD", Ring(true));
    if (!alarm) return Look();
    ui::SendMessage(window, ui::RegisterWindowMessage(kAlarmMessageName), kAlarmGrown, 0);
    Pump();
    EXPECT_EQ(RecordingState(p().file), 0xC0);
    return Look();
  }
};

TEST_F(CardCompletedRing, ASaveStoppedAtAnyStepLeavesEachMarkOnItsScanOnceAndTheEditsOldOrNew) {
  // The ring as the instrument completed it, opened afresh.
  WriteCardFixture("CARD0001.KVD", Ring(true));
  Open();
  const Seen before = Look();
  Close();
  // The stored marks, as the user saw them while the ring was still written.
  WriteCardFixture("CARD0001.KVD", Ring(false));
  Open();
  const std::vector<std::int16_t> marks = MarkedScans();
  Close();
  ASSERT_EQ(marks.size(), 4u);

  for (const bool alarm : {true, false}) {
    SCOPED_TRACE(alarm ? "found by the alarm" : "found by the save");
    const Seen shown = ShowCompleted(alarm);
    EXPECT_EQ(shown.marks, marks) << "the same scans listed, each once";
    EXPECT_EQ(shown.slope, kSlope);
    ASSERT_FALSE(shown.marker.empty()) << "the time marker on";
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdSave);
    Pump();
    EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    Close();
    Open();
    const Seen after = Look();
    Close();
    EXPECT_EQ(after.marks, marks);
    EXPECT_EQ(after.cursor, shown.cursor) << "the cursor on its scan";
    EXPECT_EQ(after.marker, shown.marker) << "the marker on its scan";
    EXPECT_EQ(after.slope, kSlope);

    bool reachedTheEnd = false;
    for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
      SCOPED_TRACE(n);
      ShowCompleted(alarm);
      kx::pb::test::WriteFaults plan{n, 0, true};
      {
        plat::ScopedSyscalls killed(kx::pb::test::FailingWrites(plan));
        DoMenuCommand(p(), window, kCmdSave);
        Pump();
      }
      reachedTheEnd = plan.seen < n;
      Close();
      Open();
      const Seen next = Look();
      Close();
      EXPECT_EQ(next.marks, marks) << "each mark once, on its scan";
      const bool old = next.slope == before.slope;
      EXPECT_TRUE(old || next.slope == kSlope) << next.slope;
      EXPECT_EQ(next.cursor, old ? before.cursor : after.cursor) << "the cursor with the header it was saved in";
      EXPECT_EQ(next.marker, old ? before.marker : after.marker) << "the marker with the header it was saved in";
    }
    EXPECT_TRUE(reachedTheEnd);
  }
}

// User Annotation on the completed ring puts the marks found in the samples into the trailer
// first, then rewrites the annotations behind them: each step leaves the marks listed once on
// their scans and the annotation old or new.
TEST_F(CardCompletedRing, AnAnnotationTypedAfterTheInstrumentCompletedTheRingKeepsEachMarkOnce) {
  WriteCardFixture("CARD0001.KVD", Ring(false));
  Open();
  const std::vector<std::int16_t> marks = MarkedScans();
  Close();
  bool reachedTheEnd = false;
  bool scripted = false;  // an answer for the dialog waits from a run that did not show it
  for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
    SCOPED_TRACE(n);
    ShowCompleted(true);
    if (!scripted) host.scriptDialog(Script("USERANNOBOX", {Pick(kAnnotationList, 0), Type(kAnnotationEdit, "tank"), "OK"}));
    const std::size_t shown = host.dialogs().size();
    kx::pb::test::WriteFaults plan{n, 0, true};
    {
      plat::ScopedSyscalls killed(kx::pb::test::FailingWrites(plan));
      DoMenuCommand(p(), window, kCmdUserAnnotation);
      Pump();
    }
    scripted = host.dialogs().size() == shown;
    reachedTheEnd = plan.seen < n;
    Close();
    Open();
    EXPECT_EQ(MarkedScans(), marks) << "each mark once, on its scan";
    const std::string annotation = ChannelAnnotation(p().file, 0);
    EXPECT_TRUE(annotation.empty() || annotation == "tank") << annotation;
    if (reachedTheEnd) {
      EXPECT_EQ(annotation, "tank");
    }
    Close();
  }
  EXPECT_TRUE(reachedTheEnd);
}

}  // namespace
}  // namespace kx::pb::card::test
