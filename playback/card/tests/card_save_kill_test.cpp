// A card edition stopped at each write, sync, truncation, deletion or rename of a save (N = 1, 2,
// ...) and started again: the card recording opens as it was before the save or as the save makes
// it, never in between; the next save finishes it as a save without a stop does, each mark once
// on its scan, and nothing is left beside the file. Also while another window holds the file, so
// that the save writes into it in place (or, where no order of writes in place reads whole at
// every step, refuses and leaves it as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "playback/card/card_save.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/export/output_checks.h"
#include "playback/file/sample_reader.h"
#include "playback/file/tests/support/failing_writes.h"
#include "playback/marks/tests/support/shown_file.h"
#include "playback/save/save_strings.h"
#include "ui/window/messages.h"

namespace kx::pb::card::test {
namespace {

using pb::test::Shown;
using pb::test::ShownOf;
using pb::test::WriteFaults;

// The file as the edition shows it: the event list, the annotations, and every sample word in the
// order the display reads them.
struct CardShown {
  Shown shown;
  std::vector<std::int16_t> words;
  bool operator==(const CardShown&) const = default;
};

void PrintTo(const CardShown& s, std::ostream* out) {
  pb::test::PrintTo(s.shown, out);
  *out << "\nwords: " << ::testing::PrintToString(s.words);
}

CardShown ShownOfCard(OpenFileState& state) {
  CardShown s{ShownOf(state), {}};
  SampleBlockBuffer buffer;
  for (std::uint64_t i = 0; i < state.totalScans() * state.N; ++i)
    s.words.push_back(SampleWordAt(state, buffer, static_cast<std::int64_t>(i)));
  return s;
}

// The date and time of each line of an event list, in time order.
std::vector<std::string> MarkTimes(const std::string& list) {
  std::vector<std::string> times;
  for (std::size_t at = 0, end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2)
    times.push_back(list.substr(end - 17, 17));
  std::sort(times.begin(), times.end());
  return times;
}

struct Start {
  const char* name;
  CardFixture file;
  int answer = 0;            // to "Is acquisition complete on this file?" (0: not asked)
  std::int64_t cursorScan = 0;
  bool marksAlone = false;   // only the found marks, as ahead of an edit of the annotations
  // Refused while another window holds the file: the trailer already holds annotations, which
  // the marks would move.
  bool refusedInPlace = false;
};

// Twenty scans with the marks held in the samples: by a marker channel (a stamped mark at 5, one
// without stamp at 12) or, without one, by the storage option (marks at 3, 8 and 15).
CardFixture WithMarkerChannel(std::uint8_t recordingState) {
  CardFixture f = MarkerChannelRecording(20);
  f.recordingState = recordingState;
  f.stopTime = f.startTime + 1000;
  MarkScan(f, 5, 2, 100);
  MarkScan(f, 12, 1);
  return f;
}
CardFixture WithMarksOption(std::uint8_t recordingState, std::uint32_t writePosition) {
  CardFixture f;
  f.channels = 2;
  f.samples = CardSamples(2, 20);
  for (unsigned s : {3u, 8u, 15u}) MarkScan(f, s);
  f.recordingState = recordingState;
  f.optionWord = 0x1000;
  f.writePosition = writePosition;
  f.stopTime = f.startTime + 20;
  return f;
}
CardFixture WithTrailer(CardFixture f) {
  f.annotations = std::string("left\0right\0", 11);
  f.tail = std::string("pool", 4);
  return f;
}

std::vector<Start> Starts() {
  Start growing{"growing, completed", WithMarkerChannel(0x40), ui::IDYES};
  growing.file.writePosition = 16;
  growing.file.dataBytes = 0;
  growing.file.stopTime = 0;
  Start notFinal{"length not final, completed", WithMarkerChannel(0x00), ui::IDYES};
  notFinal.file.dataBytes = 0;
  Start ring{"ring still wrapping, completed at its write position", WithMarksOption(0x80, 12), ui::IDYES, 12};
  ring.file.stopTime = 0;
  // Without marks held in the samples the save writes in place: the cut, then the header.
  Start plainGrowing{"growing without marks in its samples, completed", WithMarksOption(0x40, 16), ui::IDYES};
  plainGrowing.file.optionWord = 0;
  plainGrowing.file.dataBytes = 0;
  plainGrowing.file.stopTime = 0;
  plainGrowing.file.samples = CardSamples(2, 20);
  return {
      {"complete, marker channel", WithTrailer(WithMarkerChannel(0x00)), 0, 0, false, true},
      {"complete, marker channel, no trailer yet", WithMarkerChannel(0x00)},
      {"complete circular", WithTrailer(WithMarksOption(0xC0, 7)), 0, 0, false, true},
      ring,
      growing,
      plainGrowing,
      notFinal,
      {"marks alone, ahead of an annotation edit", WithTrailer(WithMarkerChannel(0x00)), 0, 0, true, true},
  };
}

class CardSaveKillLoop : public CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    RegisterSaveStrings();
    RegisterExportStrings();
  }
  // The save, while another window holds the file when `held` (the file is then written in
  // place, as a copy cannot take its name).
  int Save(const Start& c, bool held) {
    std::optional<plat::File> viewer;
    if (held) {
      viewer = plat::File::Open("REC.KVD", plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                plat::FileDisposition::OpenExisting);
      EXPECT_TRUE(*viewer);
    }
    if (c.marksAlone) return SaveFoundMarks(state, edition);
    CardSaveContext context;
    context.cursorSample = c.cursorScan * static_cast<std::int64_t>(state.N);
    return SaveCardFile(state, edition, context);
  }
  CardShown Reopened() {
    CloseFileLayer(state);
    EXPECT_EQ(OpenFileLayer(state, "REC.KVD"), 0) << LastBox();
    return ShownOfCard(state);
  }
};

TEST_F(CardSaveKillLoop, AProgramKilledDuringTheSaveFindsTheFileWholeAtItsNextStart) {
  std::map<std::string, CardShown> replaced;  // each start as a save that replaces the file leaves it
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "another window holds the file: written in place" : "replaced whole");
    for (const Start& c : Starts()) {
      SCOPED_TRACE(c.name);
      const bool refused = held && c.refusedInPlace;
      ASSERT_EQ(Open(c.file), 0) << LastBox();
      const CardShown before = ShownOfCard(state);
      if (c.answer) host.answerBox(c.answer);
      ASSERT_EQ(Save(c, held), refused ? 1 : 0) << LastBox();
      const CardShown after = Reopened();
      if (refused) {
        EXPECT_EQ(LastBox(), "Cannot write REC.KVD.");
        EXPECT_EQ(after, before) << "left as it was, the marks found in the samples again";
      } else if (held) {
        EXPECT_EQ(after, replaced.at(c.name)) << "in place as the copy has it";
      } else {
        replaced[c.name] = after;
        if (!before.shown.marks.empty()) {
          ASSERT_EQ(edition.card().eventSearchMode, kMarksInSamplesSaved) << "the marks are in the trailer";
        }
        // The list the user saw: the same marks at the same times (a ring completed from its write
        // position lists them from its new first scan on).
        EXPECT_EQ(MarkTimes(after.shown.marks), MarkTimes(before.shown.marks));
        if (c.cursorScan == 0) { EXPECT_EQ(after.shown.marks, before.shown.marks); }
      }
      CloseFileLayer(state);

      bool reachedTheEnd = false;
      for (long n = 1; n < 100 && !reachedTheEnd; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(Open(c.file), 0) << LastBox();
        if (c.answer) host.answerBox(c.answer);
        WriteFaults plan{n, 0, true};
        {
          plat::ScopedSyscalls killed(pb::test::FailingWrites(plan));
          Save(c, held);
        }
        reachedTheEnd = plan.seen < n;

        const CardShown next = Reopened();
        EXPECT_TRUE(next == before || next == after) << "opened after the kill:\n" << ::testing::PrintToString(next);
        EXPECT_FALSE(std::filesystem::exists("REC.KVD.new")) << "left beside the file at the next open";
        if (next == before && c.answer) host.answerBox(c.answer);
        ASSERT_EQ(Save(c, held), refused ? 1 : 0) << LastBox();
        EXPECT_EQ(ShownOfCard(state), after) << "in the window that saved it";
        EXPECT_EQ(Reopened(), after) << "saved again";
        EXPECT_FALSE(std::filesystem::exists("REC.KVD.new")) << "left beside the file";
        CloseFileLayer(state);
      }
      EXPECT_TRUE(reachedTheEnd);
    }
  }
}

}  // namespace
}  // namespace kx::pb::card::test
