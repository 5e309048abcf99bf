// The memory-card edition's commands in its window: Go to Recent from its menu item and
// Alt+Shift+R (the write position in a wrapping recording, the last scan otherwise), Refresh and
// Compression Maximum of a growing recording (a writer adds scans while it is shown) and of a
// finished one, User Annotation refused while the recording is written and, on marks the search
// found, started only after they went into the trailer, the Sync item and its Ctrl+F4 gone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/card/card_edition.h"
#include "playback/kpvcard/card_commands.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/scaling/setting_dialogs.h"
#include "playback/window/search/mark_commands.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/accelerator.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Click;
using ui::test::Pick;
using ui::test::Script;
using ui::test::Type;

class CardCommands : public CardWindowRig {
 protected:
  // Alt+Shift+R through the program's accelerator table.
  void AltShiftR() {
    ui::SetKeyDown(ui::VK_MENU, true);
    ui::SetKeyDown(ui::VK_SHIFT, true);
    const ui::MSG key{window, ui::WM_SYSKEYDOWN, 'R', 1};
    const bool taken = ui::TranslateAccelerator(window, ui::LoadAccelerators(kPlaybackMenuName), &key);
    ui::SetKeyDown(ui::VK_SHIFT, false);
    ui::SetKeyDown(ui::VK_MENU, false);
    EXPECT_TRUE(taken);
    Pump();
  }
  void CompressionMaximum() {
    host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionMaximum)}));
    ui::SendMessage(window, ui::WM_COMMAND, kCmdCompression, 0);
    Pump();
  }
  // What the window shows: the columns on screen (minimum and maximum of each display channel),
  // and at a few scans the words read and the cursor time.
  struct Shown {
    std::vector<std::int16_t> columns;
    std::vector<std::vector<std::int16_t>> words;
    std::vector<std::string> times;
  };
  Shown LookAt(const std::vector<std::int64_t>& scans) {
    Shown s;
    const DisplayRings& r = p().display.rings;
    for (int i = r.ringLeft; i != r.ringRight; i = (i + 1) % r.ringSize)
      for (int ch = 0; ch + 1 < static_cast<int>(kN); ++ch) {
        s.columns.push_back(r.minOf(ch)[i]);
        s.columns.push_back(r.maxOf(ch)[i]);
      }
    p().file.view.timeReadout = 0;  // the cursor time
    for (const std::int64_t scan : scans) {
      s.words.push_back(ScanWords(scan * kN));
      GoToSyncPosition(p(), window, scan);
      Pump();
      const std::string line = StatusLineFor(p());
      const std::size_t at = line.find("C: ");
      s.times.push_back(at == std::string::npos ? line : line.substr(at, 20));
    }
    return s;
  }
};

TEST_F(CardCommands, TheMenuHasGoToRecentAfterGoToTimeAndNoSync) {
  Write({.state = 0x00, .dataBytes = {}, .writePosition = 400});
  Open();
  const ui::HMENU menu = ui::GetMenu(window);
  EXPECT_EQ(ui::GetMenuText(menu, kCmdGoToRecent, ui::MF_BYCOMMAND), "Go to R&ecent\tAlt+Shift+R");
  EXPECT_EQ(ui::GetMenuState(menu, kCmdGoToRecent, ui::MF_BYCOMMAND) & ui::MF_GRAYED, 0u);
  const ui::HMENU search = ui::GetSubMenu(menu, 3);
  bool afterGoToTime = false;
  for (int i = 0; i + 1 < ui::GetMenuItemCount(search); ++i)
    if (ui::GetMenuItemID(search, i) == 408) afterGoToTime = ui::GetMenuItemID(search, i + 1) == kCmdGoToRecent;
  EXPECT_TRUE(afterGoToTime);
  EXPECT_EQ(ui::GetMenuState(menu, kCmdSync, ui::MF_BYCOMMAND), ui::kMenuFailed);
  // Ctrl+F4 is no key of this program.
  ui::SetKeyDown(ui::VK_CONTROL, true);
  const ui::MSG key{window, ui::WM_KEYDOWN, ui::VK_F4, 1};
  EXPECT_FALSE(ui::TranslateAccelerator(window, ui::LoadAccelerators(kPlaybackMenuName), &key));
  ui::SetKeyDown(ui::VK_CONTROL, false);
}

TEST_F(CardCommands, GoToRecentLandsOnTheWritePositionOfAWrappingRecordingElseOnTheLastScan) {
  using Case = CardCase<std::int64_t>;
  const std::vector<Case> cases = {
      {"wrapping", {0x80, 20000 * kScanBytes, 7000, 20000}, 7000},
      {"growing", {0x40, 0u, 12000, 20000}, 11999},
      {"complete", {0x00, {}, 20000, 20000}, 19999},
      {"circular", {0xC0, {}, 7000, 20000}, 19999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    AltShiftR();
    EXPECT_EQ(p().display.cursor.cursorSample, c.expected * kN);
    Close();
  }
}

TEST_F(CardCommands, GoToRecentFirstTakesTheScansAddedSinceTheOpen) {
  using Case = CardCase<std::int64_t>;
  const std::vector<Case> cases = {
      {"growing", {0x40, 0u, 12000, 20000}, 15999},
      {"growing with a length", {0x40, 20000 * kScanBytes, 12000, 20000}, 15999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    CardRecording later = c.recording;
    later.writePosition = 16000;
    Write(later);
    AltShiftR();
    EXPECT_EQ(p().file.totalScans(), 16000u);
    EXPECT_EQ(p().display.cursor.cursorSample, c.expected * kN);
    Close();
  }
}

// Refresh, and Compression's "M&aximum" (after which the whole file as it is now fits the
// screen), read the scans a writer added only while the recording is written.
TEST_F(CardCommands, RefreshAndCompressionMaximumShowTheScansAWriterAddedOnlyWhileTheRecordingIsWritten) {
  using Case = CardCase<std::uint64_t>;
  const std::vector<Case> cases = {
      {"growing", {0x40, 0u, 1000, 4000}, 3000},
      {"complete", {0x00, 1000 * kScanBytes, 1000, 4000}, 1000},
  };
  for (const bool maximum : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (maximum ? ", Compression Maximum" : ", Refresh"));
      Write(c.recording);
      Open();
      ASSERT_EQ(p().file.totalScans(), 1000u);
      // The instrument goes on: 2000 more scans written, the header says so.
      CardRecording later = c.recording;
      later.writePosition = 3000;
      Write(later);
      if (maximum) host.scriptDialog(Script("COMPRESSBOX", {Click(kCompressionMaximum)}));
      ui::SendMessage(window, ui::WM_COMMAND, maximum ? kCmdCompression : kCmdRefresh, 0);
      Pump();
      EXPECT_EQ(p().file.totalScans(), c.expected);
      const DisplayLayout& l = p().display.layout;
      EXPECT_EQ(l.dataBytes, static_cast<std::int64_t>(c.expected * kScanBytes));
      if (maximum) {
        EXPECT_EQ(l.K, CountScreens(l)) << "the whole file on one screen";
        EXPECT_TRUE(FileFitsScreen(l));
      }
      EXPECT_TRUE(host.boxes().empty()) << LastBox();
      Close();
    }
  }
}

// A ring the instrument writes round while it is shown: Compression's "M&aximum", or the largest
// compression typed after a closer look, reads the header's new write position and start time and
// the scans written over, so the whole ring shows the values and times a fresh open of the file
// shows (also when the instrument completed the ring meanwhile).
TEST_F(CardCommands, TheWholeRingShowsItAsTheInstrumentWroteItSince) {
  for (const bool typed : {false, true}) {
    for (const std::uint8_t later : {std::uint8_t{0x80}, std::uint8_t{0xC0}}) {
      SCOPED_TRACE(std::string(later == 0x80 ? "still wrapping" : "completed as a ring") +
                   (typed ? ", largest typed" : ", Maximum"));
      Write({0x80, 400 * kScanBytes, 100, 400});
      Open();
      CompressionMaximum();
      const int whole = p().display.layout.K;
      if (typed) {  // a closer look: the whole ring's columns stay saved
        host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, "1"), "OK"}));
        ui::SendMessage(window, ui::WM_COMMAND, kCmdCompression, 0);
        Pump();
        ASSERT_EQ(p().display.layout.K, 1);
      }
      // 150 more scans written over the oldest ones, 150 seconds later.
      CardFixture f;
      f.channelNumbers = {1, 2, 3, 0x49};
      f.recordingState = later;
      f.dataBytes = 400 * kScanBytes;
      f.samples = CardSamples(kN, 400);
      for (unsigned s = 100; s < 250; ++s)
        for (unsigned c = 0; c < kN; ++c) f.samples[kN * s + c] = static_cast<std::int16_t>(4 * (s + 7 * c) - 8000);
      f.writePosition = 250;
      f.startTime += 150;
      f.stopTime = later == 0xC0 ? f.startTime + 250 : 0;
      WriteCardFixture("CARD0001.KVD", f);
      if (typed) {
        host.scriptDialog(Script("COMPRESSBOX", {Type(kCompressionEdit, std::to_string(whole)), "OK"}));
        ui::SendMessage(window, ui::WM_COMMAND, kCmdCompression, 0);
        Pump();
      } else {
        CompressionMaximum();
      }
      EXPECT_EQ(p().display.layout.K, whole);
      EXPECT_EQ(WritePosition(p().file), 250u);
      const std::vector<std::int64_t> scans = {0, 149, 150, 249, 250, 399};
      const Shown shown = LookAt(scans);
      EXPECT_TRUE(host.boxes().empty()) << LastBox();
      Close();

      Open();
      CompressionMaximum();
      const Shown fresh = LookAt(scans);
      ASSERT_FALSE(fresh.columns.empty());
      EXPECT_EQ(shown.columns, fresh.columns);
      EXPECT_EQ(shown.words, fresh.words);
      EXPECT_EQ(shown.times, fresh.times);
      Close();
    }
  }
}

TEST_F(CardCommands, UserAnnotationIsRefusedWhileTheRecordingIsWritten) {
  using Case = CardCase<bool>;
  const std::vector<Case> cases = {
      {"growing", {0x40, 0u, 300}, true},
      {"wrapping", {0x80, 400 * kScanBytes, 300}, true},
      {"complete", {0x00, {}, 400}, false},
      {"circular", {0xC0, {}, 300}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    Open();
    const std::size_t before = host.boxes().size(), dialogs = host.dialogs().size();
    if (!c.expected) host.scriptDialog(Script("USERANNOBOX", {"Cancel"}));  // a finished recording's annotations
    ui::SendMessage(window, ui::WM_COMMAND, kCmdUserAnnotation, 0);
    Pump();
    const bool refused = host.boxes().size() > before &&
                         LastBox().find("Finish acquisition first or do File Save if already done.") != std::string::npos;
    EXPECT_EQ(refused, c.expected);
    EXPECT_EQ(host.dialogs().size(), dialogs + (c.expected ? 0 : 1));
    Close();
  }
}

// The annotation rewrite places the block by the header's mark count: marks found in the
// samples (and in no trailer yet) are written in first, so nothing lies where the block goes.
TEST_F(CardCommands, UserAnnotationPutsTheFoundMarksIntoTheTrailerFirst) {
  // Cancel keeps the texts; OK with a longer first text rewrites the block behind the marks.
  struct Case {
    std::string script;
    std::string annotations;
  };
  const Case cases[] = {
      {Script("USERANNOBOX", {"Cancel"}), std::string("one\0two\0three\0", 14)},
      // the rewritten block holds a text for each of the four channels
      {Script("USERANNOBOX", {Pick(kAnnotationList, 0), Type(kAnnotationEdit, "first channel"), "OK"}),
       std::string("first channel\0two\0three\0\0", 25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    CardFixture f = UnmarkedRecording();
    MarkScan(f, 50, 1);
    MarkScan(f, 120, 1);
    f.annotations = std::string("one\0two\0three\0", 14);
    WriteCardFixture("CARD0001.KVD", f);
    Open();
    ASSERT_EQ(p().file.markImage, (std::vector<EventMarkEntry>{-50, -120}));
    host.scriptDialog(c.script);
    ui::SendMessage(window, ui::WM_COMMAND, kCmdUserAnnotation, 0);
    Pump();
    Close();
    std::ifstream in("CARD0001.KVD", std::ios::binary);
    const std::string b{std::istreambuf_iterator<char>(in), {}};
    const std::size_t trailer = 1536 + 400 * kScanBytes;
    ASSERT_EQ(b.size(), trailer + 8 + c.annotations.size()) << "the samples, the two entries and the texts";
    EXPECT_EQ(b[12], 8) << "the header counts the two entries";
    EXPECT_EQ(b.substr(trailer, 8), std::string("\xCE\xFF\xFF\xFF\x88\xFF\xFF\xFF", 8));
    EXPECT_EQ(b.substr(trailer + 8), c.annotations);
  }
}

}  // namespace
}  // namespace kx::pb::card::test
