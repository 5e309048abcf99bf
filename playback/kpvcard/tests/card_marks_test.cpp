// Marks edited in a card recording from its window: in a circular recording (state 0xC0) the
// inserted mark changes the word at the stored position of the cursor's scan, not the word at the
// same offset in storage order; deleting it there takes it off again. Clear Marks to TM takes the
// scans recorded between the cursor and the marker.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::card::test {
namespace {

class CardMarks : public CardWindowRig {
 protected:
  // Channel 0's word of physical scan s in the file.
  static std::int16_t StoredWord(unsigned s) {
    std::ifstream in("CARD0001.KVD", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = 1536 + s * kScanBytes;
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes.at(at)) |
                                     (static_cast<std::uint8_t>(bytes.at(at + 1)) << 8));
  }
};

TEST_F(CardMarks, AMarkInACircularRecordingLandsAtTheStoredPositionOfItsScan) {
  // 400 scans stored; the oldest (logical 0) at physical scan 100.
  Write({.state = 0xC0, .writePosition = 100, .scans = 400});
  Open();
  const unsigned logical = 50, physical = 150;
  const std::int16_t before = StoredWord(physical), unrelated = StoredWord(logical);
  p().display.marksShown = true;
  p().selectedSlot = 0;
  ASSERT_EQ(p().display.strips.slotChannel[0], 0);
  GoToSyncPosition(p(), window, logical);
  ui::SendMessage(window, ui::WM_COMMAND, kCmdInsertMark, 0);  // Insert Mark
  Pump();
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  EXPECT_NE(StoredWord(physical) & 2, 0) << "a mark";
  EXPECT_EQ(StoredWord(physical) & ~3, before & ~3);
  EXPECT_EQ(StoredWord(logical), unrelated);
  ui::SendMessage(window, ui::WM_COMMAND, kCmdDeleteMark, 0);  // Delete Mark
  Pump();
  EXPECT_EQ(StoredWord(physical) & 2, 0) << "no mark";
  EXPECT_EQ(StoredWord(physical) & ~3, before & ~3);
  EXPECT_EQ(StoredWord(logical), unrelated);
}

// Clear Marks to TM clears the marks of the scans recorded between the cursor's and the marker's
// times and no other, also when the two lie on either side of a wrapping ring's write position.
TEST_F(CardMarks, ClearMarksToTheMarkerClearsTheScansRecordedBetweenTheTwoAlone) {
  for (const auto& c : CursorAndMarkerCases()) {
    SCOPED_TRACE(c.what);
    Write(c.recording, [](CardFixture& f) {
      for (std::size_t s = 5; s < f.samples.size() / kN; s += 10) f.samples[s * kN] |= 2;  // a mark down
    });
    Open();
    SetViewCompression(p(), window, 1, 1);
    p().display.marksShown = true;
    p().selectedSlot = 0;
    ASSERT_EQ(p().display.strips.slotChannel[0], 0);
    p().parameters.displayOptions |= 0x20;  // no question first
    std::vector<bool> marked;
    for (std::int64_t s = 0; s < c.recording.scans; ++s) marked.push_back((ScanWords(s * kN)[0] & 2) != 0);
    SetMarkerThenCursor(c.expected.marker, c.expected.cursor);
    DoMenuCommand(p(), window, kCmdClearMarksToTm);
    Pump();
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    const std::vector<std::int64_t> cleared = ScansRecordedBetween(c.recording, c.expected.cursor, c.expected.marker);
    for (std::int64_t s = 0; s < c.recording.scans; ++s) {
      const bool inRange = std::find(cleared.begin(), cleared.end(), s) != cleared.end();
      EXPECT_EQ((ScanWords(s * kN)[0] & 2) != 0, marked[std::size_t(s)] && !inRange) << "scan " << s;
    }
    Close();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
