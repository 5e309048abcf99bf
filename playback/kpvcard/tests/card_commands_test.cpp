// The memory-card edition's commands in its window: Go to Recent from its menu item and
// Alt+Shift+R (the write position in a wrapping recording, the last scan otherwise), Refresh and
// Compression Maximum of a growing recording (a writer adds scans while it is shown) and of a
// finished one, User Annotation refused while the recording is written and, on marks the search
// found, started only after they went into the trailer, the Sync item and its Ctrl+F4 gone.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "playback/kpvcard/card_commands.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/scaling/setting_dialogs.h"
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
