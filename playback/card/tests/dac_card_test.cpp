// Analog-output playback of a circular card recording: the output follows the time order and a
// mark lands on the word the display shows at that time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "helpers/dac_output/standin_output.h"
#include "playback/card/tests/support/card_test_env.h"
#include "playback/dac/dac_playback.h"
#include "playback/dac/recording_file.h"
#include "playback/file/sample_reader.h"

namespace kx::pb::card::test {
namespace {

class CardDacPlayback : public CardFileTest {};

TEST_F(CardDacPlayback, PlaysInTimeOrderAndMarksTheShownWord) {
  constexpr unsigned kChannels = 4, kScans = 80, kWrite = 30;
  CardFixture f;
  f.channels = kChannels;
  f.recordingState = 0xC0;
  f.samples = CardSamples(kChannels, kScans);
  f.writePosition = kWrite;
  ASSERT_EQ(Open(f), 0) << LastBox();

  MarkEditContext marks;
  marks.file = &state;
  dac::RecordingFile file(marks, kSmallBlockBytes);
  dacout::StandinOutput output;
  output.SetRate(16000, 1);
  dac::DacPlayback play(output, file, "kxFileBufK" + std::to_string(::getpid()), kSmallBlockBytes);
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
