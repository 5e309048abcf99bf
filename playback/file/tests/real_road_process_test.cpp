// A recording made by the acquisition program through the real road (kxrecord: the simulated
// instrument, the server, the disk writer and KX361ANT, with a mark and a commented mark) opens
// in the file layer and reads back scan for scan as the independent reader of the acquisition
// tests sees it, with its marks, comment, annotations and start time; a recording whose program
// was killed while it recorded opens as an unfinished recording with its side files' marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sstream>

#include "acquisition/tests/support/data_file_reader.h"
#include "common/file_trailer.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/sim_port.h"
#include "platform/ticks.h"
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

// Process ids whose parent is `parent` (and, when given, whose name is `name`).
std::vector<int> ChildrenOf(int parent, const std::string& name = {}) {
  std::vector<int> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    const std::string comm = line.substr(line.find('(') + 1, close - line.find('(') - 1);
    if (ppid == parent && (name.empty() || comm == name)) children.push_back(std::stoi(pid));
  }
  return children;
}

std::uint64_t SizeOf(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Whether a .KVE entry refers to a text of a .KVN of `kvnBytes` bytes (a mark's negated scan
// number has the sign bit too, but lies above the references' bound).
bool RefersToSideFileText(EventMarkEntry entry, std::uint64_t kvnBytes) {
  return commentReferenceOffset(entry) >= kPredefinedCommentCount &&
         isCommentReference(entry, sideFileCommentBound(static_cast<std::uint32_t>(kvnBytes)));
}

// The .KVE entries (hex) and the .KVN bytes (NULs shown as |) of a recording, for a failure's message.
std::string SideFilesText(const fs::path& folder) {
  std::ifstream kve(folder / "RUN1.KVE", std::ios::binary);
  const std::string e((std::istreambuf_iterator<char>(kve)), std::istreambuf_iterator<char>());
  std::ifstream kvn(folder / "RUN1.KVN", std::ios::binary);
  std::string n((std::istreambuf_iterator<char>(kvn)), std::istreambuf_iterator<char>());
  std::ostringstream text;
  text << "RUN1.KVE (" << e.size() << " bytes):" << std::hex;
  for (std::size_t at = 0; at + 4 <= e.size(); at += 4) {
    std::uint32_t entry;
    std::memcpy(&entry, e.data() + at, 4);
    text << " " << entry;
  }
  std::replace(n.begin(), n.end(), '\0', '|');
  text << std::dec << "; RUN1.KVN (" << n.size() << " bytes): \"" << n << "\"";
  return text.str();
}

class RealRoad : public PlaybackFileTest {};

TEST_F(RealRoad, ARecordingOfTheAcquisitionProgramReadsBackScanForScan) {
  const char* bin = std::getenv("KX_BIN_DIR");
  const fs::path recorder = fs::path(bin && *bin ? bin : plat::ProgramFolder()) / "kxrecord";
  if (!fs::exists(recorder)) GTEST_SKIP() << "kxrecord is not built here";
  // The simulated ports the recorder starts its search from are held, as another run's or test's
  // may be: it records on a free one.
  std::vector<plat::SimulatedPort> held;
  for (int port = 80; port < 90; ++port)
    if (plat::SimulatedPort taken = plat::CreateSimulatedPort(port); taken.valid()) held.push_back(std::move(taken));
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
  // Scan 0 lies at the arm, which the recording's first mark stamps: the file was created before
  // it, so its start time may be a second or more earlier.
  ASSERT_FALSE(expected.marks.empty());
  ASSERT_EQ(expected.marks[0].scan, 0u);
  ASSERT_TRUE(expected.marks[0].stamp);
  EXPECT_LE(expected.startTime + *expected.marks[0].stamp, expected.stopTime);
  TimePositions positions(file);
  EXPECT_EQ(positions.SampleToTime(0) >> 32, expected.startTime + *expected.marks[0].stamp);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(RealRoad, ARecordingWhoseProgramWasKilledOpensWithItsSideFiles) {
  const char* bin = std::getenv("KX_BIN_DIR");
  const fs::path recorder = fs::path(bin && *bin ? bin : plat::ProgramFolder()) / "kxrecord";
  if (!fs::exists(recorder)) GTEST_SKIP() << "kxrecord is not built here";
  // The processes of the road that lose their parents here come to this process to be reaped.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  plat::SpawnOptions options = kxtest::attachedChild();
  options.workingDir = fs::current_path().string();
  const auto run = kxtest::spawnTiedToTest({recorder.string(), "9"}, options);
  ASSERT_TRUE(run);
  fs::path folder;
  ASSERT_TRUE(kxtest::waitForFile(fs::current_path().string() + "/kxrecord-" + std::to_string(run->pid) + "/RUN1.KVN", 60000));
  folder = fs::current_path() / ("kxrecord-" + std::to_string(run->pid));
  // After the commented mark (its text in .KVN, then its mark and reference in .KVE) the program is
  // killed, then the helpers it started and the recorder. The plain mark before it is no reference:
  // the text is in .KVN before the server writes the reference, so the wait is for the reference.
  auto commented = [&] {
    std::ifstream kve(folder / "RUN1.KVE", std::ios::binary);
    const std::string e((std::istreambuf_iterator<char>(kve)), std::istreambuf_iterator<char>());
    const std::uint64_t kvnBytes = SizeOf(folder / "RUN1.KVN");  // read after .KVE: its text came first
    for (std::size_t at = 0; at + 4 <= e.size(); at += 4) {
      EventMarkEntry entry;
      std::memcpy(&entry, e.data() + at, 4);
      if (RefersToSideFileText(entry, kvnBytes)) return true;
    }
    return false;
  };
  const std::uint64_t deadline = plat::GetTickCount64() + 60000;
  while (!commented() && plat::GetTickCount64() < deadline) plat::Sleep(20);
  ASSERT_TRUE(commented()) << "the commented mark reached the side files; " << SideFilesText(folder);
  const std::vector<int> programs = ChildrenOf(run->pid, "KX361ANT");
  ASSERT_EQ(programs.size(), 1u);
  const std::vector<int> helpers = ChildrenOf(programs[0]);
  const auto program = plat::ProcessRefFromPid(programs[0]);
  ASSERT_TRUE(program);
  ASSERT_TRUE(plat::TerminateProcessChecked(*program));
  for (int helper : helpers)
    if (auto ref = plat::ProcessRefFromPid(helper)) plat::TerminateProcessChecked(*ref);
  kxtest::killAndReap(*run);
  for (int orphan : helpers) ::waitpid(orphan, nullptr, 0);
  ::waitpid(programs[0], nullptr, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  const fs::path data = folder / "RUN1.KVR";
  std::ifstream in(data, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  OpenFileState file;
  ASSERT_EQ(OpenFileLayer(file, data.string()), 0) << LastBox();
  EXPECT_TRUE(file.unfinished());
  EXPECT_TRUE(file.kve.present() && file.kvn.present() && file.kvu.present());
  ASSERT_GT(file.totalScans(), 0u);
  EXPECT_EQ(file.totalScans(), (bytes.size() - file.dataStart) / file.scanBytes);
  // The file may end inside a scan: the program shows no more than the whole scans, so a position
  // at the end still reads each channel's own sample.
  EXPECT_EQ(file.view.totalSampleWords, static_cast<std::int64_t>(file.totalScans() * file.N));
  SampleBlockBuffer buffer;
  for (std::int64_t i = 0; i < static_cast<std::int64_t>(file.totalScans() * file.N); ++i) {
    std::int16_t word;
    std::memcpy(&word, bytes.data() + file.dataStart + 2 * i, 2);
    ASSERT_EQ(SampleWordAt(file, buffer, i), word) << i;
  }
  ASSERT_EQ(LoadEventMarks(file), 0);
  std::ifstream kve(folder / "RUN1.KVE", std::ios::binary);
  const std::string entries((std::istreambuf_iterator<char>(kve)), std::istreambuf_iterator<char>());
  ASSERT_EQ(file.markImage.size(), entries.size() / 4);
  EXPECT_EQ(std::memcmp(file.markImage.data(), entries.data(), entries.size() / 4 * 4), 0);
  std::optional<std::string> comment;
  for (std::int32_t e : file.markImage)
    if (RefersToSideFileText(e, SizeOf(folder / "RUN1.KVN"))) comment = CommentText(file, e);
  EXPECT_EQ(comment, "demo comment") << SideFilesText(folder);
  // Scan 0 lies at the arm: the first entries are the start mark at scan 0 and its stamp, the
  // seconds from the file's creation to the arm.
  ASSERT_GE(file.markImage.size(), 2u);
  ASSERT_EQ(file.markImage[0], 0);
  ASSERT_GE(file.markImage[1], 0);
  TimePositions positions(file);
  EXPECT_EQ(positions.SampleToTime(0) >> 32, file.startTime() + static_cast<std::uint32_t>(file.markImage[1]));
}

}  // namespace
}  // namespace kx::pb::test
