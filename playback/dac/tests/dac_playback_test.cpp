/*
 * Plays ranges of a MemoryFile through a simulated output and checks the converted words, the
 * positions and the mark bits left in the file. The fixture creates the shared buffer and sets a 1
 * ms rate; a test then sets range and channel, calls Start, and alternates Advance, which converts
 * points, with Tick, which refills the buffer and notices the end. The output's consumer log holds
 * words and gaps, so lost, repeated or late samples show up as differences. Since each word
 * encodes its scan and channel, Expected can rebuild any stretch without reading the file.
 */
#include "playback/dac/dac_playback.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "helpers/dac_output/standin_output.h"
#include "playback/dac/tests/memory_file.h"

namespace kx::pb::dac {
namespace {

using test::MemoryFile;

class DacPlaybackTest : public ::testing::Test {
 protected:
  // A scan is 6 bytes and a block 512, so blocks end in the middle of a scan and the tests cover
  // scans split between two refills.
  static constexpr std::uint32_t kHeader = 512, kChannels = 3, kScans = 1000, kBlock = 512;
  MemoryFile file{kHeader, kChannels, kScans};
  dacout::StandinOutput output;
  // Declared after file and output because its constructor takes both; members are built in the
  // order of declaration.
  DacPlayback play{output, file, "kxFileBufT" + std::to_string(::getpid()), kBlock};

  void SetUp() override {
    ASSERT_TRUE(play.CreateBuffer());
    output.SetRate(16000, 1);  // 1 ms per point
  }
  // Runs the output, ticking the refill every `tickEvery` points, until the range ends.
  void PlayToEnd(int tickEvery) {
    // The limit on points makes a playback that never ends fail the assertion below instead of
    // hanging the test.
    for (int points = 0; play.playing() && points < 100000; ++points) {
      output.Advance(output.interval());
      if (points % tickEvery == 0) play.Tick();
    }
    ASSERT_FALSE(play.playing());
  }
  std::vector<std::int16_t> Words() const {
    std::vector<std::int16_t> w;
    for (const dacout::Converted& c : output.consumer())
      if (!c.gap) w.push_back(c.word);
    return w;
  }
  std::size_t Gaps() const {
    std::size_t n = 0;
    for (const dacout::Converted& c : output.consumer()) n += c.gap;
    return n;
  }
  std::vector<std::int16_t> Expected(std::uint32_t firstScan, std::uint32_t endScan, unsigned channel) const {
    std::vector<std::int16_t> w;
    for (std::uint32_t s = firstScan; s < endScan; ++s) w.push_back(MemoryFile::Word(s, channel));
    return w;
  }
};

TEST_F(DacPlaybackTest, RangePlaysOutSampleForSampleAndRewinds) {
  // Cursor after the marker: the same range; it ends one column (4 scans) after the later one.
  play.SetRange(700 * kChannels, 40 * kChannels, 4);
  // Scan 40 lies at byte 512 + 6 * 40 = 752. The end is exclusive: 700 plus one column of 4 scans
  // is scan 704, byte 4736, which gives 664 words.
  EXPECT_EQ(play.startPos(), file.Position(40, 0));
  EXPECT_EQ(play.endPos(), file.Position(704, 0));
  play.SetChannel(2);
  play.Start();
  PlayToEnd(1);
  EXPECT_EQ(Words(), Expected(40, 704, 2));
  EXPECT_EQ(Gaps(), 1u);  // the start's own miss, not shown
  EXPECT_EQ(play.gapsShown(), 0u);
  EXPECT_EQ(play.resumePos(), play.startPos());
  // The output position includes the played channel, and channel 2 lies 4 bytes into its scan,
  // while startPos names the scan itself.
  EXPECT_EQ(output.getoutpos(), play.startPos() + 4);  // rewound to the start of the range
}

TEST_F(DacPlaybackTest, RangeEndsAtTheEndOfTheData) {
  // One column of 50 scans after scan 990 would reach scan 1040, so the end is held at the 1000
  // scans there are.
  play.SetRange(990 * kChannels, 900 * kChannels, 50);
  EXPECT_EQ(play.endPos(), file.shape().endOfData);
  play.Start();
  PlayToEnd(1);
  EXPECT_EQ(Words(), Expected(900, kScans, 0));
}

TEST_F(DacPlaybackTest, StarvedRefillShowsGapsAndLosesNoSample) {
  play.SetRange(0, 900 * kChannels, 1);
  play.SetChannel(1);
  play.Start();
  // A refill only every 400 points: the output runs through the two blocks it has and waits.
  PlayToEnd(400);
  // Starving the output must delay samples, not drop them: the word list is complete and the
  // waiting appears only as gaps.
  EXPECT_EQ(Words(), Expected(0, 901, 1));
  EXPECT_GT(Gaps(), 1u);
  // The count shown to the user leaves out the gap that belongs to the start.
  EXPECT_EQ(play.gapsShown(), Gaps() - 1);
}

TEST_F(DacPlaybackTest, FilledLimitStaysAheadWithinTwoBlocks) {
  play.SetRange(0, 900 * kChannels, 1);
  play.Start();
  // The range begins at byte 512, in block 1, so the limit after Start is (1 + 2) * 512 = 1536.
  EXPECT_EQ(play.filledPos(), (kHeader / kBlock + 2) * kBlock);  // the start block and the next one
  for (int i = 0; i < 2000 && play.playing(); ++i) {
    output.Advance(output.interval());
    play.Tick();
    if (!play.playing()) break;
    const std::uint32_t out = output.getoutpos();
    // Near the end the output may stand past the last byte to play, so the lower bound is capped
    // at endPos.
    EXPECT_GE(play.filledPos(), std::min(out, play.endPos()));
    // With the output at byte 1600, in block 3, filling may reach (3 + 2) * 512 = 2560; going
    // further would overwrite the block still being converted.
    EXPECT_LE(play.filledPos(), (out / kBlock + 2) * kBlock);  // never over the half in use
  }
}

TEST_F(DacPlaybackTest, PauseAndResumeContinueWhereTheOutputWas) {
  play.SetRange(0, 600 * kChannels, 1);
  play.Start();
  for (int i = 0; i < 250; ++i) {
    output.Advance(output.interval());
    play.Tick();
  }
  play.Pause();
  EXPECT_FALSE(play.playing());
  const std::size_t before = Words().size();
  // The range starts at scan 0, so the number of words converted so far is also the index of the
  // next scan to play.
  EXPECT_EQ(play.resumePos(), file.Position(static_cast<std::uint32_t>(before), 0));
  play.Start();
  PlayToEnd(1);
  // The words from before and after the pause form one unbroken run, so resuming neither repeats
  // nor skips a scan.
  EXPECT_EQ(Words(), Expected(0, 601, 0));

  play.Start();
  output.Advance(output.interval() * 20);
  play.Abort();
  // Abort goes back to the start of the range, where Pause keeps the position reached.
  EXPECT_EQ(play.resumePos(), play.startPos());
}

TEST_F(DacPlaybackTest, MarksWhilePlayingGoToTheScanBeforeTheOutput) {
  play.SetRange(0, 600 * kChannels, 1);
  play.SetChannel(2);
  play.Start();
  for (int i = 0; i < 100; ++i) {
    output.Advance(output.interval());
    play.Tick();
  }
  // The mark belongs to the scan one before the output position, 2 * 3 = 6 bytes back in the same
  // channel. The position is taken before Mark so that both refer to the same point.
  const std::uint32_t marked = output.dacpos() - 2 * kChannels;
  ASSERT_EQ(play.Mark(true), MarkResult::kWritten);
  EXPECT_EQ(file.At(marked) & 3, 3);
  // The data bits above the two flag bits must survive the marking.
  EXPECT_EQ(file.At(marked) & ~3, MemoryFile::Word((marked - kHeader) / (2 * kChannels), 2) & ~3);
  ASSERT_EQ(file.shown.size(), 1u);
  // The display is given the start of the scan, 4 bytes before the word of channel 2.
  EXPECT_EQ(file.shown[0].scan, marked - 4);
  EXPECT_TRUE(file.shown[0].up);

  output.Advance(output.interval() * 10);
  play.Tick();
  const std::uint32_t down = output.dacpos() - 2 * kChannels;
  ASSERT_EQ(play.Mark(false), MarkResult::kWritten);
  // A mark up sets both flag bits (3), a mark down only the upper one (2).
  EXPECT_EQ(file.At(down) & 3, 2);
}

TEST_F(DacPlaybackTest, MarksWhileStoppedWaitForTheNextStart) {
  play.SetRange(100 * kChannels, 600 * kChannels, 1);
  play.SetChannel(1);
  EXPECT_EQ(play.Mark(true), MarkResult::kPending);
  EXPECT_EQ(play.Mark(true), MarkResult::kPending);  // twice: still one mark
  EXPECT_EQ(file.At(file.Position(100, 1)) & 3, 0);
  play.Start();
  // Start writes the waiting mark into the scan it begins with, here scan 100, in the channel
  // chosen when it was made.
  EXPECT_EQ(file.At(file.Position(100, 1)) & 3, 3);
  EXPECT_EQ(file.shown.size(), 1u);
  EXPECT_EQ(play.pendingMark(), 0);

  play.Pause();
  EXPECT_EQ(play.Mark(false), MarkResult::kPending);
  play.SetChannel(2);  // another channel drops it
  EXPECT_EQ(play.pendingMark(), 0);
}

TEST_F(DacPlaybackTest, ChannelOneMarksAreRefusedOrKept) {
  play.SetRange(0, 600 * kChannels, 1);
  EXPECT_EQ(play.Mark(true), MarkResult::kRefused121);
  file.Put(file.Position(0, 0), static_cast<std::int16_t>(MemoryFile::Word(0, 0) | 3));  // an event mark
  // While stopped, a mark down is accepted without a look at the word; the refusal comes when
  // Start tries to write it.
  EXPECT_EQ(play.Mark(false), MarkResult::kPending);
  play.Start();
  EXPECT_EQ(file.At(file.Position(0, 0)) & 3, 3);  // refused with 57: not toggled
  EXPECT_TRUE(file.shown.empty());
}

TEST_F(DacPlaybackTest, MarksOutsideTheRangeOrUnreadableChangeNothing) {
  play.SetRange(0, 600 * kChannels, 1);
  play.SetChannel(1);
  play.Start();
  // Before any point was converted the scan before the output lies before the range.
  EXPECT_EQ(play.Mark(true), MarkResult::kIgnored);
  // Twenty points put the scan before the output inside the range, so the next Mark gets as far as
  // reading the word and meets the read failure.
  for (int i = 0; i < 20; ++i) output.Advance(output.interval());
  file.failReads = true;
  EXPECT_EQ(play.Mark(true), MarkResult::kFileError);
  EXPECT_TRUE(file.shown.empty());
}

TEST_F(DacPlaybackTest, ClearMarksTakesOffThePlayedChannelsMarks) {
  // On channel 0 a mark down (2) goes back to the scan-sync flags 1, and an event mark (3) stays.
  // On another channel 2 and 3 become 0, while 1 is left alone.
  struct {
    unsigned channel;
    int before, after;
  } const cases[] = {
      {0, 2, 1}, {0, 3, 3}, {0, 1, 1}, {2, 3, 0}, {2, 2, 0}, {2, 1, 1}, {2, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << "channel " << k.channel << " flags " << k.before);
    MemoryFile f(kHeader, kChannels, 200);
    DacPlayback p(output, f, "kxFileBufC" + std::to_string(::getpid()), kBlock);
    ASSERT_TRUE(p.CreateBuffer());
    p.SetRange(10 * kChannels, 50 * kChannels, 1);
    p.SetChannel(k.channel);
    // Scan 50 still belongs to the range, which ends one column after the marker, at scan 51; scan
    // 60 is the control outside it.
    for (const std::uint32_t scan : {10u, 30u, 50u, 60u}) {
      const std::uint32_t at = f.Position(scan, k.channel);
      f.Put(at, static_cast<std::int16_t>((f.At(at) & ~3) | k.before));
    }
    ASSERT_EQ(p.ClearMarks(), MarkResult::kWritten);
    for (const std::uint32_t scan : {10u, 30u, 50u}) EXPECT_EQ(f.At(f.Position(scan, k.channel)) & 3, k.after);
    EXPECT_EQ(f.At(f.Position(60, k.channel)) & 3, k.before);  // outside the range
    // Other channels and the data bits are untouched.
    EXPECT_EQ(f.At(f.Position(30, k.channel)) & ~3, MemoryFile::Word(30, k.channel) & ~3);
    EXPECT_EQ(f.At(f.Position(30, (k.channel + 1) % kChannels)), MemoryFile::Word(30, (k.channel + 1) % kChannels));
    // The display is told once for each word that changed, so flags that stay as they were give no
    // calls.
    EXPECT_EQ(f.shown.size(), k.before != k.after ? 3u : 0u);
  }
}

TEST_F(DacPlaybackTest, ClearMarksWhilePlayingStopsAndRewinds) {
  play.SetRange(0, 600 * kChannels, 1);
  play.SetChannel(1);
  play.Start();
  for (int i = 0; i < 100; ++i) {
    output.Advance(output.interval());
    play.Tick();
  }
  // Leaves a mark behind the output, so that the clearing has something to remove after it stops
  // playback.
  ASSERT_EQ(play.Mark(false), MarkResult::kWritten);
  EXPECT_EQ(play.ClearMarks(), MarkResult::kWritten);
  EXPECT_FALSE(play.playing());
  EXPECT_EQ(play.resumePos(), play.startPos());
  for (std::uint32_t s = 0; s <= 600; ++s) EXPECT_EQ(file.At(file.Position(s, 1)) & 3, 0) << s;
}

}  // namespace
}  // namespace kx::pb::dac
