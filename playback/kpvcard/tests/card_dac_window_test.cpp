// DAC Playback in KPVCARD: the channel typed into the dialog is one of the recording's display
// channels. The event-marker channel's flag bits tell each event mark's kind, so Mark Up, Mark
// Down and Clear Marks must never reach it.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/folders.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/dac_playback_dialog.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::card::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

std::string FileBytes() {
  std::ifstream in("CARD0001.KVD", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CardDacWindow : public CardWindowRig {};

TEST_F(CardDacWindow, TheEventMarkerChannelCannotBePlayedNorMarked) {
  struct Case {
    const char* typed;
    bool taken;  // else refused with the invalid-channel box
  } const cases[] = {{"4", false}, {"0", false}, {"5", false}, {"3", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    CardFixture f = UnmarkedRecording();
    MarkScan(f, 100, 1, 0x01020304);
    MarkScan(f, 200, 2, 0x05060708);
    WriteCardFixture("CARD0001.KVD", f);
    Open({"-D" + plat::ProgramFolder() + "KX853DAC.DLL"});
    const std::string before = FileBytes();
    // The whole recording is the range: the cursor on the first scan, the time marker on the last.
    host.scriptDialog(Script("DACOUTBOX", {Type(kDacChannel, c.typed), Click(kDacClearMarks), Click(kDacExit)}));
    p().file.view.markerSample = 399 * kN;
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdDacPlayback);
    Pump();
    if (c.taken) {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
      EXPECT_EQ(p().dacChannel, 2);
    } else {
      ASSERT_GT(host.boxes().size(), boxes);
      EXPECT_EQ(LastBox(), "Channel number is invalid.");
      EXPECT_NE(p().dacChannel, 3) << "never the event-marker channel";
    }
    // Clear Marks on a display channel leaves the marker channel's words (and so every mark's
    // kind and stamp) as they were; the samples carry no marks of their own here.
    const std::string after = FileBytes();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t at = 1536 + 2 * (kN - 1); at + 1 < 1536 + 400 * kScanBytes; at += kScanBytes)
      ASSERT_EQ(after.substr(at, 2), before.substr(at, 2)) << "marker word of scan " << (at - 1536) / kScanBytes;
    Close();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
