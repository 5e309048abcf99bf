// Analog-output playback of a circular card recording: the output follows the time order and a
// mark lands on the word the display shows at that time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "helpers/dac_output/standin_output.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/dac/dac_playback.h"
#include "playback/dac/recording_file.h"
#include "playback/file/sample_reader.h"

namespace kx::pb::card::test {
namespace {

class CardDacPlayback : public CardFileTest {};

// A card recording in `state` of `scans` scans of CardSamples, written to `write`.
CardFixture Recording(std::uint8_t state, unsigned channels, unsigned scans, unsigned write) {
  CardFixture f;
  f.channels = channels;
  f.recordingState = state;
  f.samples = CardSamples(channels, scans);
  f.writePosition = write;
  return f;
}

// The open recording played through the stand-in output on its virtual clock.
struct Player {
  explicit Player(OpenFileState& state) {
    marks.file = &state;
    output.SetRate(16000, 1);
  }
  MarkEditContext marks;
  dac::RecordingFile file{marks, kSmallBlockBytes};
  dacout::StandinOutput output;
  dac::DacPlayback play{output, file, "kxFileBufK" + std::to_string(::getpid()), kSmallBlockBytes};
};

TEST_F(CardDacPlayback, PlaysInTimeOrderAndMarksTheShownWord) {
  constexpr unsigned kChannels = 4, kScans = 80, kWrite = 30;
  ASSERT_EQ(Open(Recording(0xC0, kChannels, kScans, kWrite)), 0) << LastBox();

  Player player(state);
  dac::DacPlayback& play = player.play;
  dacout::StandinOutput& output = player.output;
  ASSERT_TRUE(play.CreateBuffer());

  // Logical scan 50 is physical scan 0: the range lies after the wrap point, and a mark asked
  // for while stopped goes to its start at the next Start.
  play.SetRange(60 * kChannels, 70 * kChannels, 1);
  play.SetChannel(2);
  EXPECT_EQ(play.Mark(true), dac::MarkResult::kPending);
  play.Start();
  for (int i = 0; i < 100 && play.playing(); ++i) {
    output.Advance(output.interval());
    play.Tick();
  }
  ASSERT_FALSE(play.playing());

  std::vector<std::int16_t> played;
  for (const dacout::Converted& c : output.consumer())
    if (!c.gap) played.push_back(c.word);
  ASSERT_EQ(played.size(), 11u);
  for (unsigned k = 0; k < played.size(); ++k)
    EXPECT_EQ(played[k] & ~3, CardSample(kChannels, (60 + k + kWrite) % kScans, 2)) << k;

  SampleBlockBuffer fresh;
  fresh.setSmallBlocks(true);
  EXPECT_EQ(SampleWordAt(state, fresh, 60 * kChannels + 2) & 3, 3);  // the word shown at that time
  EXPECT_EQ(SampleWordAt(state, fresh, 30 * kChannels + 2) & 3, 0);  // physical scan 60: untouched
  EXPECT_NE(state.accessMode, kModeDenyWriteWrite);  // back to reading
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A ring still written round (state 0x80): the scans from the write position on are older than
// the ones before it. Between a cursor and a marker on either side of the write position the
// output plays from the older limit over the end of the data and on from scan 0, each scan at
// the time it was recorded; a mark put in while the output plays the part after the end lands
// on the stored word of the scan being played.
TEST_F(CardDacPlayback, ARingStillWrittenRoundPlaysItsScansInTheOrderTheyWereRecorded) {
  constexpr unsigned kChannels = 4, kScans = 80, kWrite = 30, kPlayed = 2;
  // Scan k's recording time in scans after the start time.
  const auto timeOf = [](unsigned k) { return k < kWrite ? int(k) : int(k) - int(kScans); };
  struct Case {
    const char* what;
    unsigned cursor, marker;
    bool reachesNewerPart;  // a mark is put in there
    int compression = 1;    // the limits on their columns' first scans
  } const cases[] = {
      {"cursor before the write position, marker after it", 20, 60, true},
      {"cursor after the write position, marker before it", 60, 20, true},
      {"both in the older part", 70, 40, false},
      {"both in the newer part", 5, 25, true},
      {"the older part up to its end, the last column past it", 69, 78, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Open(Recording(0x80, kChannels, kScans, kWrite)), 0) << LastBox();
    // What the recording holds between the two limits' times, in time order.
    const int from = std::min(timeOf(c.cursor), timeOf(c.marker)), to = std::max(timeOf(c.cursor), timeOf(c.marker));
    std::vector<unsigned> expected;
    // The marker's whole column, no further than the end of the part it lies in.
    const int last = std::min(to + c.compression - 1, to < 0 ? -1 : int(kWrite) - 1);
    for (int t = from; t <= last; ++t) expected.push_back(t < 0 ? unsigned(t + int(kScans)) : unsigned(t));

    Player player(state);
    dac::DacPlayback& play = player.play;
    dacout::StandinOutput& output = player.output;
    ASSERT_TRUE(play.CreateBuffer());
    play.SetRange(std::int64_t{c.cursor} * kChannels, std::int64_t{c.marker} * kChannels, c.compression);
    play.SetChannel(kPlayed);
    play.Start();
    bool marked = false;
    for (int i = 0; i < 1000 && play.playing(); ++i) {
      output.Advance(output.interval());
      play.Tick();
      // Once the output has gone round into the newer part, one mark.
      if (!marked && play.playing() && output.consumer().size() > expected.size() - 5 &&
          player.file.StoredPosition(output.dacpos()) < state.dataStart + kWrite * 2 * kChannels) {
        EXPECT_EQ(play.Mark(true), dac::MarkResult::kWritten);
        marked = true;
      }
    }
    ASSERT_FALSE(play.playing());
    std::vector<std::int16_t> played;
    for (const dacout::Converted& w : output.consumer())
      if (!w.gap) played.push_back(w.word);
    ASSERT_EQ(played.size(), expected.size());
    for (std::size_t k = 0; k < played.size(); ++k)
      ASSERT_EQ(played[k] & ~3, CardSample(kChannels, expected[k], kPlayed)) << "point " << k << ", scan " << expected[k];
    // The mark is on one stored word of the played channel, within what was played.
    SampleBlockBuffer fresh;
    fresh.setSmallBlocks(true);
    std::vector<unsigned> markedScans;
    for (unsigned s = 0; s < kScans; ++s)
      if ((SampleWordAt(state, fresh, std::int64_t{s} * kChannels + kPlayed) & 3) == 3) markedScans.push_back(s);
    ASSERT_EQ(marked, c.reachesNewerPart);
    ASSERT_EQ(markedScans.size(), marked ? 1u : 0u);
    if (marked) EXPECT_NE(std::find(expected.begin(), expected.end(), markedScans[0]), expected.end()) << markedScans[0];
    EXPECT_TRUE(host.boxes().empty()) << LastBox();
    CloseFileLayer(state);
  }
}

TEST(CardDacButtons, MarkButtonsFollowTheChannelAlone) {
  EXPECT_FALSE(dac::MarkButtonsFor(0, false).markUp);
  EXPECT_TRUE(dac::MarkButtonsFor(0, false).markDown);
  EXPECT_TRUE(dac::MarkButtonsFor(0, false).clearMarks);
  EXPECT_TRUE(dac::MarkButtonsFor(1, false).markUp);
  const dac::DacMarkButtons packed = dac::MarkButtonsFor(1, true);
  EXPECT_FALSE(packed.markUp || packed.markDown || packed.clearMarks);
}

}  // namespace
}  // namespace kx::pb::card::test
