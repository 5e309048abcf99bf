// A recording that another process is still writing: the refresh reports growth only when the
// file grew, takes the marks the side file received, refuses the write reopen while the writer
// holds the file (reading goes on), and reports "finished" once the writer has closed the
// recording with its trailer.
#include "playback/file/growing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "common/recording_format.h"
#include "platform/file.h"
#include "platform/tests/support/child_process.h"
#include "playback/file/data_file_open.h"
#include "playback/file/file_access.h"
#include "playback/file/sample_reader.h"
#include "playback/file/side_files.h"
#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// The recorder: holds the data file for writing (others may read) and its .KVE, and on each
// request file in its folder appends scans ("grow"), a mark ("mark") or closes the recording
// ("finish"), answering with a "<request>.done" file; ends on "quit".
int Recorder(const std::vector<std::string>& args) {
  const std::string path = args.at(0), folder = std::filesystem::path(path).parent_path().string() + "/";
  plat::File data = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read, plat::FileDisposition::OpenExisting);
  plat::File kve = plat::File::Open(SideFilePath(path, ".KVE"), plat::FileAccess::ReadWrite, plat::FileShare::ReadWrite,
                                    plat::FileDisposition::OpenExisting);
  if (!data || !kve) return 2;
  kxtest::writeFile(folder + "ready");
  std::uint32_t written = 0;
  for (int round = 0;; ++round) {
    for (const char* request : {"grow", "mark", "finish", "quit"}) {
      const std::string file = folder + request;
      if (!Exists(file)) continue;
      std::filesystem::remove(file);
      plat::DWORD done = 0;
      if (std::string(request) == "quit") return 0;
      if (std::string(request) == "grow") {
        const std::vector<std::int16_t> scans = RampSamples(2, 25);
        data.seek(0, plat::SeekFrom::End);
        data.write(scans.data(), static_cast<plat::DWORD>(2 * scans.size()), &done);
        written += 25;
      } else if (std::string(request) == "mark") {
        const std::int32_t mark[2] = {static_cast<std::int32_t>(written), 9};
        kve.seek(0, plat::SeekFrom::End);
        kve.write(mark, sizeof mark, &done);
      } else {
        const std::int64_t size = data.seek(0, plat::SeekFrom::End);
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(size - 1156);
        const std::int32_t entries[2] = {3, 1};
        data.write(entries, sizeof entries, &done);
        const std::uint32_t markBytes = sizeof entries;
        data.seek(8);
        data.write(&dataBytes, 4, &done);
        data.write(&markBytes, 4, &done);
      }
      kxtest::writeFile(file + ".done");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

[[maybe_unused]] const bool kRoles = kxtest::runChildRoleIfRequested({{"recorder", Recorder}});

class Growing : public PlaybackFileTest {
 protected:
  void Ask(const std::string& request) {
    const std::string folder = std::filesystem::current_path().string() + "/";
    kxtest::writeFile(folder + request);
    ASSERT_TRUE(kxtest::waitForFile(folder + request + ".done"));
    std::filesystem::remove(folder + request + ".done");
  }
};

TEST_F(Growing, TheRefreshFollowsAnotherProcessWritingTheRecordingUntilItIsFinished) {
  Fixture f;
  f.unfinished = true;
  f.samples = RampSamples(2, 10);
  f.sideFiles = true;
  f.kve = {0, 0};
  f.kvu = std::string("A") + '\0' + "B" + '\0';
  const std::string path = std::filesystem::absolute("GROW.KVR").string();
  WriteFixture(path, f);
  const plat::ProcessRef recorder = kxtest::startChild("recorder", {path});
  ASSERT_TRUE(kxtest::waitForFile(std::filesystem::current_path().string() + "/ready"));

  OpenFileState state;
  ASSERT_EQ(OpenFileLayer(state, path), 0) << LastBox();
  ASSERT_EQ(LoadEventMarks(state), 0);
  EXPECT_EQ(state.totalScans(), 10u);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshNothingNew);

  ASSERT_NO_FATAL_FAILURE(Ask("grow"));
  int grewCalls = 0;
  state.onDataGrew = [&] { ++grewCalls; };
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshGrew);
  EXPECT_EQ(state.totalScans(), 35u);
  EXPECT_EQ(grewCalls, 1);
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshNothingNew) << "nothing new since";

  state.fileValidBeforeWrite = true;
  ReopenDataFile(state, kModeDenyWriteWrite);
  EXPECT_EQ(LastBox(), "Cannot reopen " + path + " for write.");
  EXPECT_EQ(state.accessMode, kModeSharedRead);
  EXPECT_TRUE(state.fileHandle) << "reading goes on";

  ASSERT_NO_FATAL_FAILURE(Ask("mark"));
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshGrew) << "a new mark in the side file";
  EXPECT_EQ(state.markImage, (std::vector<std::int32_t>{0, 0, 25, 9}));

  ASSERT_NO_FATAL_FAILURE(Ask("finish"));
  EXPECT_EQ(RefreshGrowingFile(state), kRefreshFinished);
  EXPECT_FALSE(state.unfinished());
  EXPECT_FALSE(state.kve.present()) << "the trailer replaces the side files";
  EXPECT_EQ(state.totalScans(), 35u);
  EXPECT_TRUE(state.hasTrailerMarks);
  kxtest::writeFile(std::filesystem::current_path().string() + "/quit");
  EXPECT_EQ(plat::WaitForProcess(recorder, 30000), plat::WAIT_OBJECT_0);
  plat::GetExitCodeProcess(recorder);
}

// The disk writer writes whole blocks, so a recording being written (or whose program was killed)
// usually ends inside a scan. The program sees the data up to the last scan every channel has
// reached: a cursor stored beyond the data lands on that scan's first channel, every channel's
// value there is its own sample, and the refresh takes a scan once its last channel is written.
TEST_F(Growing, AFileEndingInsideAScanShowsItsLastWholeScanOnItsOwnChannels) {
  struct Case {
    unsigned channels;
    std::size_t tailWords;  // words of the next scan already written
    bool oddByte;           // and one byte of the word after them
  };
  const Case cases[] = {{4, 1, false}, {4, 3, false}, {4, 3, true}, {3, 2, true}, {1, 0, true}, {16, 9, false}};
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.channels) + " channels, " + std::to_string(c.tailWords) +
                             " words" + (c.oddByte ? " and a byte" : "") + " of scan 10";
    const unsigned N = c.channels;
    const std::vector<std::int16_t> all = RampSamples(N, 12);
    Fixture f;
    f.channels = N;
    f.unfinished = true;
    f.cursorScan = 5000;
    f.markerScan = 6000;
    f.samples.assign(all.begin(), all.begin() + 10 * N + c.tailWords);
    if (c.oddByte) f.tail = std::string(1, static_cast<char>(all[10 * N + c.tailWords] & 0xFF));
    const std::string path = std::filesystem::absolute("PART.KVR").string();
    WriteFixture(path, f);

    OpenFileState state;
    ASSERT_EQ(OpenFileLayer(state, path), 0) << what << ": " << LastBox();
    SampleBlockBuffer buffer;
    EXPECT_EQ(state.totalScans(), 10u) << what;
    EXPECT_EQ(state.view.totalSampleWords, 10 * static_cast<std::int64_t>(N)) << what << ": the words shown";
    EXPECT_EQ(state.view.cursorSample, 9 * static_cast<std::int64_t>(N)) << what << ": the cursor on the last whole scan";
    EXPECT_EQ(state.view.markerSample, 9 * static_cast<std::int64_t>(N)) << what << ": the marker on the last whole scan";
    for (unsigned ch = 0; ch < N; ++ch) {
      EXPECT_EQ(SampleWordAt(state, buffer, state.view.cursorSample + ch), all[9 * N + ch]) << what << ", channel " << ch;
    }

    // The rest of scan 10 arrives (the odd byte's word completed) with part of scan 11.
    {
      std::string more;
      const std::size_t from = 10 * N + c.tailWords;
      for (std::size_t i = from; i < 11 * N + (N > 1 ? 1 : 0); ++i) {
        more.push_back(static_cast<char>(all[i] & 0xFF));
        more.push_back(static_cast<char>((all[i] >> 8) & 0xFF));
      }
      if (c.oddByte) more.erase(0, 1);
      std::ofstream(path, std::ios::binary | std::ios::app) << more;
    }
    EXPECT_EQ(RefreshGrowingFile(state), kRefreshGrew) << what;
    ASSERT_EQ(state.totalScans(), 11u) << what;
    buffer.invalidate();
    EXPECT_EQ(state.endOfData, state.dataStart + 11 * state.scanBytes) << what << ": no part of scan 11 is shown";
    for (unsigned ch = 0; ch < N; ++ch) {
      EXPECT_EQ(SampleWordAt(state, buffer, 10 * N + ch), all[10 * N + ch]) << what << ", scan 10 channel " << ch;
    }
    EXPECT_EQ(RefreshGrowingFile(state), kRefreshNothingNew) << what << ": nothing new since";
    CloseFileLayer(state);
  }
}

}  // namespace
}  // namespace kx::pb::test
