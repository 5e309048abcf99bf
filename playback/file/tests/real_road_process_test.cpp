// A recording made by the acquisition program through the real road (kxrecord: the simulated
// instrument, the server, the disk writer and KX361ANT, with a mark and a commented mark) opens
// in the file layer and reads back scan for scan as the independent reader of the acquisition
// tests sees it, with its marks, comment, annotations and start time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "acquisition/tests/support/data_file_reader.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "playback/file/data_file_open.h"
#include "playback/file/sample_reader.h"
#include "playback/file/sample_stepper.h"
#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/file/tests/support/playback_test_env.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;

class RealRoad : public PlaybackFileTest {};

TEST_F(RealRoad, ARecordingOfTheAcquisitionProgramReadsBackScanForScan) {
  const char* bin = std::getenv("KX_BIN_DIR");
  const fs::path recorder = fs::path(bin && *bin ? bin : plat::ProgramFolder()) / "kxrecord";
  if (!fs::exists(recorder)) GTEST_SKIP() << "kxrecord is not built here";
  plat::SpawnOptions options = kxtest::attachedChild();
  options.workingDir = fs::current_path().string();
  const auto run = kxtest::spawnTiedToTest({recorder.string(), "3"}, options);
  ASSERT_TRUE(run);
  ASSERT_EQ(plat::WaitForProcess(*run, 110000), plat::WAIT_OBJECT_0);
  ASSERT_EQ(plat::GetExitCodeProcess(*run), 0u) << "kxrecord did not record";
  fs::path data;
  for (const auto& entry : fs::directory_iterator(fs::current_path()))
    if (entry.path().filename().string().rfind("kxrecord-", 0) == 0) data = entry.path() / "RUN1.KVR";
  ASSERT_TRUE(fs::exists(data));

  // The parameter file of the test road has an empty default header image, and the program
  // carries its display bytes into the recording: waveforms per strip 0, slot multiplier 0 and
  // compression 0, which a reader refuses (message 7 at 24). They are set to what a configured
  // program writes (1, 1, 1) so the rest of the file is read as recorded.
  {
    plat::File f = plat::File::Open(data.string(), plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                    plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(f);
    std::uint8_t display[4] = {};
    plat::DWORD done = 0;
    f.seek(24);
    ASSERT_TRUE(f.read(display, 4, &done));
    std::int32_t compression = 0;
    f.seek(44);
    ASSERT_TRUE(f.read(&compression, 4, &done));
    if (display[0] == 0) display[0] = 1;
    if ((display[1] & 3) == 0) display[1] |= 1;
    if (compression == 0) compression = 1;
    f.seek(24);
    ASSERT_TRUE(f.write(display, 4, &done));
    f.seek(44);
    ASSERT_TRUE(f.write(&compression, 4, &done));
  }
  const acq::test::ReadDataFile expected = acq::test::ReadDataFileAt(data.string());
  ASSERT_TRUE(expected.sound()) << ::testing::PrintToString(expected.problems);
  OpenFileState file;
  ASSERT_EQ(OpenFileLayer(file, data.string()), 0) << LastBox();
  ASSERT_EQ(file.N, expected.channels);
  ASSERT_EQ(file.totalScans(), expected.scans.size());
  ASSERT_GT(expected.scans.size(), 100u);
  SampleBlockBuffer buffer;
  for (std::size_t s = 0; s < expected.scans.size(); ++s)
    for (unsigned c = 0; c < file.N; ++c)
      ASSERT_EQ(SampleWordAt(file, buffer, static_cast<std::int64_t>(s * file.N + c)), expected.scans[s][c]) << s << "/" << c;

  // The stepper over the whole file at compression 1 sees the same words (flags as stored).
  SampleStepper stepper(file, buffer);
  stepper.state().stepperMode = kStepperLongOperation;
  stepper.state().eventMarksShown = true;
  stepper.state().readerChannel = static_cast<int>(file.N) - 1;
  for (std::size_t s = 0; s < expected.scans.size(); ++s) {
    for (unsigned c = 0; c < file.N; ++c) {
      std::int16_t word = expected.scans[s][c];
      if (c == 0 && !(word & 2)) word = static_cast<std::int16_t>(word | 1);
      ASSERT_EQ(stepper.NextSample(), word) << s << "/" << c;
    }
  }

  ASSERT_EQ(LoadEventMarks(file), 0);
  EXPECT_EQ(file.markImage, expected.entries);
  std::optional<std::string> comment;
  for (std::int32_t e : file.markImage)
    if (e < -static_cast<std::int64_t>(expected.scans.size())) comment = CommentText(file, e);
  EXPECT_EQ(comment, "demo comment");
  for (unsigned c = 0; c < expected.annotations.size(); ++c) EXPECT_EQ(ChannelAnnotation(file, c), expected.annotations[c]);
  TimePositions positions(file);
  EXPECT_EQ(positions.SampleToTime(0) >> 32, expected.startTime);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

}  // namespace
}  // namespace kx::pb::test
