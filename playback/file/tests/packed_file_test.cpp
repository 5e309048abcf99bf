// Packed files read as full-rate data: a packed file with every divisor 1 reads like its ordinary
// twin, the divisor (1, 4) example (stream order, repeated first word, linear steps, the tail),
// mark flags, seek-then-read against a sequential read in both directions, an unfinished packed
// file's end of data, and a finished packed file shorter than its stream.
#include "playback/file/packed_reader.h"

#include <gtest/gtest.h>

#include <random>

#include "playback/file/data_file_open.h"
#include "playback/file/sample_reader.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

// Reads packed recordings back in two ways: AllWords takes sample words through the block reader,
// while VirtualBytes seeks and reads the full-rate file as bytes, header and trailer included.
class Packed : public PlaybackFileTest {
 protected:
  Fixture PackedFixture(const std::vector<unsigned>& divisors, std::uint64_t scans, std::uint32_t seed) {
    Fixture f;
    f.channels = static_cast<unsigned>(divisors.size());
    f.packed = true;
    f.packedScans = scans;
    std::mt19937 random(seed);
    for (unsigned i = 0; i < divisors.size(); ++i) {
      f.channelRecords.push_back({1.0, static_cast<std::uint8_t>(i + 1), static_cast<std::uint8_t>(divisors[i])});
      std::vector<std::int16_t> words;
      // Rounds up, so a last interval that is cut short still gets its word: 20000 scans at
      // divisor 3 need 6667 words.
      for (std::uint64_t k = 0; k < (scans + divisors[i] - 1) / divisors[i]; ++k) {
        // The value sits above the two flag bits. Casting to int before subtracting keeps the
        // arithmetic signed; the result runs from -32000 to 31998 and so fits 16 bits. About one
        // word in seven carries flag 2.
        words.push_back(static_cast<std::int16_t>((static_cast<int>(random() % 16000) - 8000) * 4 + (random() % 7 == 0 ? 2 : 0)));
      }
      f.packedWords.push_back(words);
    }
    return f;
  }
  // Every sample word of the open file through the block reader.
  std::vector<std::int16_t> AllWords(OpenFileState& state) {
    SampleBlockBuffer buffer;
    std::vector<std::int16_t> words;
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(state.totalScans() * state.N); ++i) {
      words.push_back(SampleWordAt(state, buffer, i));
    }
    return words;
  }
  std::string VirtualBytes(OpenFileState& state, std::int64_t at, std::size_t count) {
    std::string bytes(count, '\0');
    EXPECT_EQ(PackedSeek(state, at, plat::SeekFrom::Begin), at);
    const std::int64_t got = PackedRead(state, bytes.data(), count);
    // A negative result becomes an empty string and a short read a shorter one, so a caller's
    // comparison fails instead of meeting leftover zeros.
    bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(got, 0)));
    return bytes;
  }
};

TEST_F(Packed, APackedFileWithEveryDivisorOneReadsLikeItsOrdinaryTwin) {
  Fixture packed = PackedFixture({1, 1, 1}, 3000, 7);
  packed.entries = {17, 3};
  packed.annotations = {"x", "y", "z"};
  packed.packedWords[0][2999] |= 3;  // a mark in the last scan keeps its flags
  // Copied after the flags, entries and annotations are set, so both files hold the same ones;
  // only the storage of the samples differs.
  Fixture twin = packed;
  twin.packed = false;
  for (std::uint64_t s = 0; s < 3000; ++s)
    for (unsigned c = 0; c < 3; ++c) twin.samples.push_back(packed.packedWords[c][s]);
  WriteFixture("P.KVR", packed);
  WriteFixture("T.KVR", twin);
  OpenFileState p, t;
  ASSERT_EQ(OpenFileLayer(p, "P.KVR"), 0) << LastBox();
  ASSERT_EQ(OpenFileLayer(t, "T.KVR"), 0) << LastBox();
  EXPECT_TRUE(p.packed.packed);
  EXPECT_EQ(p.packedRateFactor, 1.0);
  EXPECT_EQ(p.endOfData, t.endOfData);
  EXPECT_EQ(p.trailerStart, t.trailerStart);
  EXPECT_EQ(AllWords(p), twin.samples);
  // Asks for 100 bytes more than the twin has, so the size check below also proves that reading
  // stops at the end of the full-rate file.
  const std::string whole = FixtureBytes(twin), read = VirtualBytes(p, 0, whole.size() + 100);
  ASSERT_EQ(read.size(), whole.size());
  // The header is compared with the packed file's own, because reading expands the samples but
  // leaves the header bytes unchanged.
  EXPECT_TRUE(read.substr(0, 1156) == FixtureBytes(packed).substr(0, 1156)) << "the header as it stands";
  EXPECT_TRUE(read.substr(1156) == whole.substr(1156)) << "samples and trailer";
}

TEST_F(Packed, DivisorsOneAndFourStoreInIntervalOrderAndStepLinearlyBetweenWords) {
  Fixture f;
  f.channels = 2;
  f.packed = true;
  f.packedScans = 12;
  f.channelRecords = {{1.0, 1, 1}, {1.0, 2, 4}};
  std::vector<std::int16_t> ch0;
  for (int s = 0; s < 12; ++s) ch0.push_back(static_cast<std::int16_t>(s * 4 + 1));
  f.packedWords = {ch0, {100 * 4, 200 * 4, 40 * 4}};
  const std::string bytes = WriteFixture("D14.KVR", f), file = FixtureBytes(f);
  // Stream order: ch0, ch0, ch0, ch0 then ch1 (the word of scans 0-3), ch0 ...
  auto stored = [&](std::size_t k) { return static_cast<std::int16_t>((static_cast<std::uint8_t>(file[1156 + 2 * k]) | (static_cast<std::uint8_t>(file[1157 + 2 * k]) << 8))); };
  EXPECT_EQ(stored(3), ch0[3]);
  EXPECT_EQ(stored(4), 100 * 4);
  EXPECT_EQ(stored(5), ch0[4]);
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "D14.KVR"), 0) << LastBox();
  // Channels divided by the words stored per scan: 2 / (1 + 1/4) = 1.6.
  EXPECT_DOUBLE_EQ(state.packedRateFactor, 2.0 / 1.25);
  const std::vector<std::int16_t> words = AllWords(state);
  ASSERT_EQ(words.size(), 24u);
  // With divisor 4, word k is placed at scan 4k + 2. The first word therefore also fills scans 0
  // and 1, then 100 climbs to 200 by 25 a scan up to scan 6, 200 falls to 40 by 40 a scan up to
  // scan 10, and the last word is held for scan 11. The shift below drops the flag bits.
  const int expected[12] = {100, 100, 100, 125, 150, 175, 200, 160, 120, 80, 40, 40};
  for (int s = 0; s < 12; ++s) {
    EXPECT_EQ(words[2 * s], ch0[s]) << s;
    EXPECT_EQ(words[2 * s + 1] >> 2, expected[s]) << s;
  }
}

TEST_F(Packed, MarkFlagsStayOnThePlacedScanAndAPlainFirstWordMarksTwoScans) {
  Fixture f;
  f.channels = 2;
  f.packed = true;
  f.packedScans = 16;
  f.channelRecords = {{1.0, 1, 1}, {1.0, 2, 4}};
  f.packedWords = {std::vector<std::int16_t>(16, 4 * 7 + 1), {4 * 10 + 2, 4 * 10 + 3, 4 * 10 + 1, 4 * 10}};
  WriteFixture("FL.KVR", f);
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "FL.KVR"), 0);
  const std::vector<std::int16_t> words = AllWords(state);
  std::vector<int> flags;
  for (int s = 0; s < 16; ++s) flags.push_back(words[2 * s + 1] & 3);
  // The four words are placed at scans 2, 6, 10 and 14. Flags 2 and 3 stay on scans 2 and 6 alone,
  // while the third word's flag 1 turns into 2 on scan 9 and 3 on scan 10. The steps between words
  // carry no flags.
  EXPECT_EQ(flags, (std::vector<int>{0, 0, 2, 0, 0, 0, 3, 0, 0, 2, 3, 0, 0, 0, 0, 0}));
}

TEST_F(Packed, SeekThenReadEqualsASequentialReadForwardAndBackward) {
  WriteFixture("R.KVR", PackedFixture({1, 3, 4, 7}, 20000, 11));
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "R.KVR"), 0) << LastBox();
  const std::int64_t size = static_cast<std::int64_t>(state.packed.virtualSize);
  std::string sequential;
  ASSERT_EQ(PackedSeek(state, 0, plat::SeekFrom::Begin), 0);
  for (;;) {
    std::string block(32768, '\0');
    const std::int64_t got = PackedRead(state, block.data(), block.size());
    ASSERT_GE(got, 0);
    if (got == 0) break;
    sequential.append(block.data(), static_cast<std::size_t>(got));
  }
  ASSERT_EQ(static_cast<std::int64_t>(sequential.size()), size);
  // The positions cover the last header byte and the first sample, odd offsets inside a word, a
  // multiple of the 32768-byte block (98304), the last full block and a tail of three bytes.
  for (std::int64_t at : {std::int64_t{0}, std::int64_t{1155}, std::int64_t{1156}, std::int64_t{1157}, std::int64_t{40001},
                          std::int64_t{98304}, size - 32768, size - 3}) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(32768, size - at));
    EXPECT_TRUE(VirtualBytes(state, at, count) == sequential.substr(static_cast<std::size_t>(at), count)) << at;
  }
  // The block reader going backward from the end gives the same words.
  SampleBlockBuffer buffer;
  const std::int64_t total = static_cast<std::int64_t>(state.totalScans() * state.N);
  // A step of 997 words leaves 1 when divided by the 4 channels, so successive reads move through
  // the channels while the shared buffer has to refill backward.
  for (std::int64_t i = total - 1; i >= 0; i -= 997) {
    const std::int16_t word = SampleWordAt(state, buffer, i);
    std::int16_t expected;
    std::memcpy(&expected, sequential.data() + 1156 + 2 * i, 2);
    ASSERT_EQ(word, expected) << i;
  }
  // A seek past the end returns -1. The next two start from the end and from the position just
  // reached: size - 2, then size - 12.
  EXPECT_EQ(PackedSeek(state, size + 1, plat::SeekFrom::Begin), -1);
  EXPECT_EQ(PackedSeek(state, -2, plat::SeekFrom::End), size - 2);
  EXPECT_EQ(PackedSeek(state, -10, plat::SeekFrom::Current), size - 12);
  EXPECT_TRUE(host.boxes().empty());
}

TEST_F(Packed, AnUnfinishedPackedFileEndsAtTheLastScanEveryChannelReached) {
  Fixture f;
  f.channels = 2;
  f.unfinished = true;
  f.packed = true;
  f.packedScans = 10;  // words of complete intervals only: ch0 10, ch1 2
  f.channelRecords = {{1.0, 1, 1}, {1.0, 2, 4}};
  f.packedWords = {std::vector<std::int16_t>(10, 4 * 5 + 1), {4 * 9, 4 * 13}};
  f.tail = "z";  // half a word being written
  WriteFixture("UP.KVR", f);
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "UP.KVR"), 0) << LastBox();
  EXPECT_EQ(state.packed.scans, 10u);
  EXPECT_EQ(state.storedDataBytes, 24u);
  // Twelve whole words (24 bytes) are stored, and the half word is ignored. Channel 1's second
  // word is placed at scan 4 + 2 = 6, and with no later word to step towards, scans 7 to 9 are not
  // shown: 7 scans of 4 bytes remain, although packed.scans is 10.
  EXPECT_EQ(state.endOfData, 1156u + 4u * 7u) << "channel 1's last word sits at scan 6";
  const std::vector<std::int16_t> words = AllWords(state);
  ASSERT_EQ(words.size(), 14u);
  EXPECT_EQ(words[2 * 6 + 1], 4 * 13);
  // Halfway between 9 at scan 2 and 13 at scan 6.
  EXPECT_EQ(words[2 * 4 + 1], 4 * 11);
}

TEST_F(Packed, AFinishedPackedFileShorterThanItsStreamIsRefusedAtOpen) {
  std::string bytes = FixtureBytes(PackedFixture({1, 2}, 1000, 3));
  // The stream takes 1000 + 500 words, or 3000 bytes, and the cut leaves 2900. The length of 4000
  // patched in below is more than that, so the open fails on the header before a sample is read.
  bytes.resize(bytes.size() - 100);
  PutLe<std::uint32_t>(bytes, 8, 4000);
  WriteBytes("CUT.KVR", bytes);
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "CUT.KVR"), 13) << "the header's length does not fit the file";
  EXPECT_EQ(LastBox(), "Illegal header value 8 bytes from start of file.");
}

}  // namespace
}  // namespace kx::pb::test
