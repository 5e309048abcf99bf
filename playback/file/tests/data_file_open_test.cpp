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

class OpenFile : public PlaybackFileTest {};

TEST_F(OpenFile, AFinishedRecordingOpensWithItsTrailer) {
  Fixture f;
  f.channels = 3;
  f.samples = RampSamples(3, 40);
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
  EXPECT_EQ(CommentText(state, static_cast<std::int32_t>(0x80000000u + 11 + 900)), std::nullopt)
      << "a reference beyond the file";
  EXPECT_TRUE(host.boxes().empty());
}

TEST_F(OpenFile, AnUnfinishedRecordingOpensWithItsSideFilesAndAReportForAMissingOne) {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 30);
  f.sideFiles = true;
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
  CloseFileLayer(state);

  std::filesystem::remove("RUN.KVN");
  ASSERT_EQ(OpenFileLayer(state, "RUN.KVR"), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Cannot open " + std::filesystem::absolute("RUN.KVN").string() + "."});
  EXPECT_FALSE(state.kvn.present());
  EXPECT_TRUE(state.kve.present());
  EXPECT_EQ(CommentText(state, f.kve[4]), std::nullopt);
}

TEST_F(OpenFile, AHeaderWithoutDataIsRefused) {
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
  state.followMode = true;
  EXPECT_EQ(OpenFileLayer(state, "EMPTY.KVR"), kOpenNoDataFollowing);
  EXPECT_FALSE(state.fileHandle);
  EXPECT_EQ(OpenFileLayer(state, "NOTYET.KVR"), kOpenFailed);
  EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
}

TEST_F(OpenFile, AnOlderHeaderOpensWithItsMarkOffsetTable) {
  WriteBytes("OLD.DAT", OlderHeaderBytes(3, {1156 + 60, 1156 + 600, 0, 99}, RampSamples(3, 200)));
  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, "OLD.DAT"), 0) << LastBox();
  EXPECT_FALSE(state.newHeader);
  EXPECT_EQ(state.N, 3u);
  EXPECT_EQ(state.dataStart, 1156u);
  EXPECT_EQ(state.endOfData, 1156u + 1200u);
  EXPECT_EQ(state.oldMarkOffsets, (std::vector<std::uint32_t>{1156 + 60, 1156 + 600}));
}

TEST_F(OpenFile, AnOlderHeaderOfNoneOrMoreThan16ChannelsIsRefused) {
  for (const unsigned channels : {0u, 17u, 31u}) {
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
  PutLe<std::uint16_t>(card, 1534, 0x8001);
  card += std::string(400, '\0');
  WriteBytes("CARD.KVD", card);
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "CARD.KVD"), kOpenCardFile);
  EXPECT_EQ(LastBox(), "Open Stand-alone files with KPV for SD.");

  struct CardEdition : FileEdition {
    bool ownsFile(std::span<const std::uint8_t>) const override { return true; }
  } edition;
  state.edition = &edition;
  EXPECT_EQ(OpenFileLayer(state, "CARD.KVD"), kOpenCardFile);
  EXPECT_EQ(host.boxes().size(), 1u) << "the edition that owns it says nothing here";
}

TEST_F(OpenFile, AMissingFileIsReported) {
  OpenFileState state;
  EXPECT_EQ(OpenFileLayer(state, "NONE.KVR"), kOpenFailed);
  EXPECT_EQ(LastBox(), "Cannot open NONE.KVR.");
}

}  // namespace
}  // namespace kx::pb::test
