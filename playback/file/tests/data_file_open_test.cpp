// Opening files for viewing: finished and unfinished recordings with their side files, older
// headers, header-only files and memory-card recordings.
#include "playback/file/data_file_open.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "playback/file/side_files.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

// Writes recordings byte by byte or through a Fixture, opens them with OpenFileLayer and checks
// the result code, the fields of OpenFileState and the message boxes the host collected. The cases
// run from complete recordings with a trailer or side files to older headers, then to files that
// must be refused. Boxes add up over a test, so tests with several opens compare counts taken
// before and after to show that an open was silent.
class OpenFile : public PlaybackFileTest {};

TEST_F(OpenFile, AFinishedRecordingOpensWithItsTrailer) {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 40);
  // The annotations below take 4 + 1 + 6 = 11 bytes with their NULs, so offset 11 is the first
  // byte of the comment pool and refers to "hello". Changing an annotation's length means changing
  // this entry.
  f.entries = {5, 2, static_cast<std::int32_t>(0x80000000u + 11 + 0)};
  f.annotations = {"one", "", "three"};
  f.pool = std::string("hello") + '\0';
  WriteFixture("FIN.KVR", f);
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "FIN.KVR"), 0) << LastBox();
  EXPECT_TRUE(state.fileValid);
  EXPECT_TRUE(state.newHeader);
  EXPECT_EQ(state.N, 3u);
  EXPECT_EQ(state.R, 29u);
  EXPECT_EQ(state.dataStart, 1156u);
  // 3 channels of 40 scans at 2 bytes a sample make 240 bytes of data.
  EXPECT_EQ(state.endOfData, 1156u + 240u);
  EXPECT_EQ(state.totalScans(), 40u);
  EXPECT_EQ(state.calibrationFileName, std::filesystem::absolute("FIN.CAL").string());
  EXPECT_FALSE(state.kve.present());
  EXPECT_EQ(ChannelAnnotation(state, 0), "one");
  EXPECT_EQ(ChannelAnnotation(state, 1), "");
  EXPECT_EQ(ChannelAnnotation(state, 2), "three");
  ASSERT_EQ(LoadEventMarks(state), 0);
  EXPECT_EQ(state.markImage, f.entries);
  EXPECT_EQ(CommentText(state, f.entries[2]), "hello");
  // 900 bytes past the pool's start lies behind the end of this small file, so the lookup must
  // give nothing instead of reading there.
  EXPECT_EQ(CommentText(state, static_cast<std::int32_t>(0x80000000u + 11 + 900)), std::nullopt)
      << "a reference beyond the file";
  EXPECT_TRUE(host.boxes().empty());
}

TEST_F(OpenFile, AnUnfinishedRecordingOpensWithItsSideFilesAndAReportForAMissingOne) {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 30);
  f.sideFiles = true;
  // Mixes scan entries with both kinds of reference: 0x80000003 points at byte 0 of .KVN,
  // 0x80000001 at a predefined text that needs no .KVN.
  f.kve = {0, 0, 12, 3, static_cast<std::int32_t>(0x80000003u), 20, 4, static_cast<std::int32_t>(0x80000001u)};
  f.kvn = std::string("valve") + '\0';
  f.kvu = std::string("T1") + '\0' + "T2" + '\0';
  WriteFixture("RUN.KVR", f);
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "RUN.KVR"), 0) << LastBox();
  EXPECT_TRUE(state.kve.present() && state.kvn.present() && state.kvu.present());
  EXPECT_EQ(ChannelAnnotation(state, 1), "T2");
  ASSERT_EQ(LoadEventMarks(state), 0);
  EXPECT_EQ(state.markImage, f.kve);
  EXPECT_EQ(CommentText(state, f.kve[4]), "valve");
  EXPECT_EQ(CommentText(state, f.kve[7]), "check begin");
  EXPECT_TRUE(host.boxes().empty());
  // The state is used again for the next open, so the first one is closed before a side file
  // disappears.
  CloseFileLayer(state);

  std::filesystem::remove("RUN.KVN");
  ASSERT_EQ(OpenFileLayer(state, "RUN.KVR"), 0);
  // Exactly one box, for the missing file; the open itself still succeeds and the other side files
  // stay usable.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open " + std::filesystem::absolute("RUN.KVN").string() + "."});
  EXPECT_FALSE(state.kvn.present());
  EXPECT_TRUE(state.kve.present());
  // The same reference gave "valve" before; without .KVN it has no text.
  EXPECT_EQ(CommentText(state, f.kve[4]), std::nullopt);
}

TEST_F(OpenFile, AHeaderWithoutDataIsRefused) {
  // No samples are set, so the file ends up with a header and nothing behind it.
  Fixture f;
  f.unfinished = true;
  f.sideFiles = true;
  WriteFixture("EMPTY.KVR", f);
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "EMPTY.KVR"), kOpenNoData);
  EXPECT_EQ(LastBox(), "File has a header but no data.");
  EXPECT_FALSE(state.fileValid);
  EXPECT_FALSE(state.fileHandle);

  // Follow mode waits for the data and for the file itself without a word.
  const std::size_t boxes = host.boxes().size();
  // The same file now gives a different code. The missing file keeps its ordinary failure code,
  // and neither open may add a box to the count taken above.
  state.followMode = true;
  EXPECT_EQ(OpenFileLayer(state, "EMPTY.KVR"), kOpenNoDataFollowing);
  EXPECT_FALSE(state.fileHandle);
  EXPECT_EQ(OpenFileLayer(state, "NOTYET.KVR"), kOpenFailed);
  EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
}

// The older header's event-mark table: 256 word offsets from byte 4, kept up to the last nonzero
// entry (empty entries between marks stay) and doubled into byte offsets; with a first entry of
// 0 the file has no marks.
TEST_F(OpenFile, AnOlderHeaderOpensWithItsMarkTableInBytes) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> words;  // the table's first entries (the rest 0)
    std::vector<std::uint64_t> offsets;
  } cases[] = {
      {"two marks", {(1156 + 60) / 2, (1156 + 600) / 2}, {1156 + 60, 1156 + 600}},
      {"an empty entry between marks", {608, 0, 900}, {1216, 0, 1800}},
      {"the last entry of the table", [] {
         std::vector<std::uint32_t> w(256, 0);
         w[0] = 600;
         // A mark in the last slot keeps the 254 zeros before it, so all 256 entries must come
         // back, doubled from 600 and 700 to 1200 and 1400.
         w[255] = 700;
         return w;
       }(), [] {
         std::vector<std::uint64_t> o(256, 0);
         o[0] = 1200;
         o[255] = 1400;
         return o;
       }()},
      {"no first mark: no marks", {0, 700}, {}},
  };
  for (const auto& c : cases) {
    std::string bytes = OlderHeaderBytes(3, {}, RampSamples(3, 200));
    // Entries are 4 bytes wide, so the last of the 256 is written at byte 1024, still inside the
    // 1156-byte header.
    for (std::size_t i = 0; i < c.words.size(); ++i) PutLe<std::uint32_t>(bytes, 4 + 4 * i, c.words[i]);
    WriteBytes("OLD.DAT", bytes);
    OpenFileState state;
    ASSERT_EQ(OpenFileLayer(state, "OLD.DAT"), 0) << c.what << ": " << LastBox();
    EXPECT_FALSE(state.newHeader) << c.what;
    EXPECT_EQ(state.N, 3u) << c.what;
    EXPECT_EQ(state.dataStart, 1156u) << c.what;
    // 3 channels of 200 scans at 2 bytes each are 1200 bytes; the mark table must not influence
    // where the data ends.
    EXPECT_EQ(state.endOfData, 1156u + 1200u) << c.what;
    EXPECT_EQ(state.oldMarkOffsets, c.offsets) << c.what;
  }
}

// An older header without samples opens: a file of exactly 1156 bytes, and one of 1157 whose odd
// byte is left out of the data.
TEST_F(OpenFile, AnOlderHeaderWithoutSamplesOpens) {
  for (const std::size_t size : {1156u, 1157u}) {
    std::string bytes = OlderHeaderBytes(3, {}, {});
    // Fills the extra byte with a nonzero value, so that it is really there to be left out.
    bytes.resize(size, '\x7F');
    WriteBytes("OLD.DAT", bytes);
    OpenFileState state;
    ASSERT_EQ(OpenFileLayer(state, "OLD.DAT"), 0) << size << ": " << LastBox();
    EXPECT_TRUE(state.fileValid) << size;
    // Both sizes must end at 1156: half a sample does not move the end of the data.
    EXPECT_EQ(state.endOfData, 1156u) << size;
    EXPECT_EQ(state.totalScans(), 0u) << size;
  }
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

// A current header holds the records of at least 29 channels: 28 are refused at offset 0 whatever
// the channel count; 29 records with 4 channels open.
TEST_F(OpenFile, ACurrentHeaderOfFewerThan29RecordsIsRefused) {
  // The second case has as many channels as records and is refused all the same, which shows that
  // the record count decides and not a mismatch between the two.
  const struct {
    unsigned records, channels;
    int result;
  } cases[] = {{28, 4, 13}, {28, 28, 13}, {1, 1, 13}, {29, 4, 0}};
  for (const auto& c : cases) {
    Fixture f;
    f.records = c.records;
    f.channels = c.channels;
    f.samples = RampSamples(c.channels, 10);
    WriteFixture("FEW.KVR", f);
    // Earlier refusals in this loop have left boxes behind, so the accepted case is measured
    // against the count from just before its open.
    const std::size_t boxes = host.boxes().size();
    OpenFileState state;
    EXPECT_EQ(OpenFileLayer(state, "FEW.KVR"), c.result) << c.records << " records";
    if (c.result != 0) {
      EXPECT_EQ(LastBox(), "Illegal header value 0 bytes from start of file.") << c.records << " records";
      EXPECT_FALSE(state.fileValid);
    } else {
      // N takes the 4 channels in use, not the 29 records the header has room for.
      EXPECT_EQ(state.N, c.channels);
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    }
  }
}

TEST_F(OpenFile, AnOlderHeaderOfNoneOrMoreThan16ChannelsIsRefused) {
  // Takes the values on both sides of the accepted range of 1 to 16, and one well above it.
  for (const unsigned channels : {0u, 17u, 31u}) {
    // The samples are the same for each count, so the refusal can come from the header alone.
    WriteBytes("OLD.DAT", OlderHeaderBytes(channels, {0}, RampSamples(3, 200)));
    OpenFileState state;
    EXPECT_EQ(OpenFileLayer(state, "OLD.DAT"), 13) << channels;
    EXPECT_EQ(LastBox(), "Illegal header value 0 bytes from start of file.") << channels;
  }
}

TEST_F(OpenFile, AMemoryCardRecordingIsLeftToItsEdition) {
  std::string card(1536, '\0');
  PutLe<std::uint16_t>(card, 0, 2);
  PutLe<std::uint8_t>(card, 4, 110);
  PutLe<std::uint8_t>(card, 5, 36);
  PutLe<std::uint16_t>(card, 6, 1536);
  // Fills the last two bytes of the 1536-byte header; the 400 bytes added below follow it
  // directly.
  PutLe<std::uint16_t>(card, 1534, 0x8001);
  card += std::string(400, '\0');
  WriteBytes("CARD.KVD", card);
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "CARD.KVD"), kOpenCardFile);
  EXPECT_EQ(LastBox(), "Open Stand-alone files with KPV for SD.");

  struct CardEdition : FileEdition {
    // Claims whatever file it is shown, so the second open takes the path of an edition that owns
    // the file.
    bool ownsFile(std::span<const std::uint8_t>) const override { return true; }
  } edition;
  // The state keeps a plain pointer, so the edition has to be alive during the open below.
  state.edition = &edition;
  EXPECT_EQ(OpenFileLayer(state, "CARD.KVD"), kOpenCardFile);
  // The one box is from the first open; the code is the same both times, and just the message is
  // left out.
  EXPECT_EQ(host.boxes().size(), 1u) << "the edition that owns it says nothing here";
}

TEST_F(OpenFile, AMissingFileIsReported) {
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "NONE.KVR"), kOpenFailed);
  // The message shows the name as it was passed in, whereas the one for a missing side file shows
  // the absolute path.
  EXPECT_EQ(LastBox(), "Cannot open NONE.KVR.");
}

}  // namespace
}  // namespace kx::pb::test
