// DAC Playback in KPVCARD: the channel typed into the dialog is one of the recording's display
// channels. The event-marker channel's flag bits tell each event mark's kind, so Mark Up, Mark
// Down and Clear Marks must never reach it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/dynamic_library.h"
#include "platform/folders.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/view/dac_playback_dialog.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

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

// The stand-in output library the program loads, with the test's hands on its virtual clock and
// on the words it converted.
struct Standin {
  std::string path = plat::ProgramFolder() + "KX853DAC.DLL";
  plat::Library library = plat::Library::Load(path);
  void (*advance)(std::uint32_t) = library ? library.proc<void (*)(std::uint32_t)>("standin_advance") : nullptr;
  std::uint32_t (*consumedCount)() = library ? library.proc<std::uint32_t (*)()>("standin_consumed_count") : nullptr;
  std::uint32_t (*consumed)(std::uint32_t) =
      library ? library.proc<std::uint32_t (*)(std::uint32_t)>("standin_consumed") : nullptr;
  bool loaded() const { return library && advance && consumedCount && consumed; }
};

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

// A circular recording (state 0xC0) plays in time order across the wrap point, and a mark asked
// for while stopped lands, at the Start, on the stored word of the scan the display shows at that
// time, not on the word at the same offset in storage order.
TEST_F(CardDacWindow, ACircularRecordingPlaysAndIsMarkedInTimeOrder) {
  // 400 scans stored, one a second; the oldest (logical scan 0) at stored scan 100, so logical
  // scans 300 and later lie at the start of the storage.
  Write({.state = 0xC0, .writePosition = 100, .scans = 400});
  Standin standin;
  ASSERT_TRUE(standin.loaded());
  Open({"-D" + standin.path});
  const unsigned logical = 310, stored = 10;
  SetMarkerThenCursor(logical, 340);
  std::vector<std::int16_t> shown;  // channel 1's words as the display reads them, in time order
  for (unsigned s = logical; s < 330; ++s) shown.push_back(ScanWords(std::int64_t{s} * kN)[0]);
  const std::string before = FileBytes();
  const std::uint32_t consumedBefore = standin.consumedCount();
  host.scriptDialog(Script("DACOUTBOX", {Click(kDacMarkDown), Click(kDacStart)}));
  host.queueAction([&] {
    host.queueAction([&] {
      standin.advance(25000000);  // 25 s of output: 20 scans and the start's own gap
      ui::SendMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, kDacExit, 0);
    });
  });
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  std::vector<std::int16_t> played;
  for (std::uint32_t i = consumedBefore; i < standin.consumedCount() && played.size() < shown.size(); ++i)
    if (!(standin.consumed(i) & 0x10000)) played.push_back(static_cast<std::int16_t>(standin.consumed(i) & 0xFFFF));
  ASSERT_EQ(played.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(played[i] & ~3, shown[i] & ~3) << "scan " << logical + i;
  const std::string after = FileBytes();
  const auto word = [](const std::string& bytes, unsigned scan) {
    const std::size_t at = 1536 + scan * kScanBytes;
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes.at(at)) | (static_cast<std::uint8_t>(bytes.at(at + 1)) << 8));
  };
  EXPECT_EQ(word(after, stored) & 3, 2) << "the mark on the stored word of logical scan " << logical;
  EXPECT_EQ(word(after, stored) & ~3, word(before, stored) & ~3);
  EXPECT_EQ(word(after, logical), word(before, logical)) << "the word at the same storage offset untouched";
  EXPECT_EQ(ScanWords(std::int64_t{logical} * kN)[0] & 3, 2) << "the display reads the mark at its time";
}

// A range round the write position of a ring still written round plays the older scans, then
// on from scan 0; Abort and Go puts the cursor on the scan of the newer part the output reached.
TEST_F(CardDacWindow, AbortAndGoAfterTheEndOfARingsDataLandsOnTheScanPlayed) {
  constexpr int kAbortAndGo = 3716;  // "Abort and &Go"
  const CardRecording ring{.state = 0x80, .writePosition = 200, .scans = 400};
  Write(ring);
  Standin standin;
  ASSERT_TRUE(standin.loaded());
  Open({"-D" + standin.path});
  SetMarkerThenCursor(330, 120);
  const std::vector<std::int64_t> recorded = ScansRecordedBetween(ring, 120, 330);
  const std::uint32_t consumedBefore = standin.consumedCount();
  host.scriptDialog(Script("DACOUTBOX", {Click(kDacStart)}));
  host.queueAction([&] {
    host.queueAction([&] {
      standin.advance(100000000);  // 100 s of output: the 70 older scans and about 30 from scan 0
      ui::SendMessage(host.dialogs().back().hwnd, ui::WM_COMMAND, kAbortAndGo, 0);
    });
  });
  DoMenuCommand(p(), window, kCmdDacPlayback);
  Pump();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  std::vector<std::int16_t> played;
  for (std::uint32_t i = consumedBefore; i < standin.consumedCount(); ++i)
    if (!(standin.consumed(i) & 0x10000)) played.push_back(static_cast<std::int16_t>(standin.consumed(i) & 0xFFFF));
  ASSERT_GT(played.size(), 70u);
  ASSERT_LT(played.size(), recorded.size());
  // Every word played is the shown word of the scan recorded next; the cursor is on the scan
  // after the last one played, give or take the word the output held.
  for (std::size_t i = 0; i < played.size(); ++i)
    ASSERT_EQ(played[i] & ~3, ScanWords(recorded[i] * kN)[0] & ~3) << "point " << i << ", scan " << recorded[i];
  const std::int64_t cursorScan = ComputeCursorOffset(p().display) / kN;
  const std::int64_t reached = recorded[played.size()];
  EXPECT_LE(std::abs(cursorScan - reached), 1) << "cursor on " << cursorScan << ", output reached " << reached;
}

// The dialog's starting time and its status time are the cursor time shown on the scan the output
// starts from, counted from the start time (before it in a wrapping ring's older part).
TEST_F(CardDacWindow, TheStartingTimeIsTheTimeTheCursorShowsOnTheFirstScanPlayed) {
  const std::string library = plat::ProgramFolder() + "KX853DAC.DLL";
  for (const double interval : {1.0, 2.0}) {
    for (const auto& c : CursorAndMarkerCases()) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << interval << " s a scan");
      OpenAtInterval(c.recording, interval, {"-D" + library});
      // The first scan played is the first recorded between the two.
      const std::int64_t first = ScansRecordedBetween(c.recording, c.expected.cursor, c.expected.marker).front();
      const std::int64_t shown = ShownSecondsAt(first);
      SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
      p().file.parameterDisplayOptions = 0;  // times in seconds
      std::string starting, status;
      host.queueAction([&] {
        const ui::HWND d = host.dialogs().back().hwnd;
        starting = ui::GetDlgItemText(d, kDacStartTime);
        status = ui::GetDlgItemText(d, kDacStatus);
        ui::SendMessage(d, ui::WM_COMMAND, kDacExit, 0);
      });
      host.scriptDialog("DACOUTBOX:");
      DoMenuCommand(p(), window, kCmdDacPlayback);
      Pump();
      ASSERT_FALSE(starting.empty()) << LastBox();
      EXPECT_NEAR(std::stod(starting), double(shown), 1.0) << starting;
      ASSERT_EQ(status.rfind("TBF = ", 0), 0u) << status;
      EXPECT_NEAR(std::stod(status.substr(6)), double(shown), 1.0) << status;
      Close();
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
