// A command that would change a file's channels or rate, coming while the program gives the file
// to the disk writer, is not taken: the file goes on with the channels and the rate its header
// states. KX361ANT records from the simulated instrument; its disk writer is stopped (SIGSTOP)
// so that the program waits for the writer's answer at the hand-over of a file: a new file at
// Record, the file Open reopens to append to, the file Freeze reopens once the playback program
// has shown it. Meanwhile another Sample Rate is chosen, or another channel list is typed on the
// status line (its entry begun before the road); then the writer goes on. Of each recording,
// while it stores and once the file is closed:
//  - the scans stored each second are 1 / the header's seconds per scan;
//  - the header's seconds per scan are its rate divisor's frames of what the instrument was told;
//  - the header's channels are the channels the instrument scans, and the published header is
//    the file's.
// Beside it, on the same roads: an annotation typed while the file is handed over is the one the
// recording keeps, in what a crash leaves of it and in the closed file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/recover_file.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/stored_rate.h"
#include "acquisition/tests/support/told_rate.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Type;

constexpr double kTolerance = 0.02;  // the changes below move the rate by a fifth or more
constexpr std::size_t kGridByte = 65;  // of the published header: bit 0, the grid shown

enum class Road { record, append, freeze };
enum class Change { sampleRate, channelList };

struct HandoverCase {
  const char* name;
  std::uint8_t letter;  // ':' is told its divisor; '-' streams at its line's speed
  Road road;
  Change change;
};

bool GridShown(test::RunningAcquisition& p) {
  const std::string image = p.publishedHeader();
  return image.size() > kGridByte && (image[kGridByte] & 1) != 0;
}

// The program waits for the disk writer's answer with a file named in the control block.
bool HandingOver(test::RunningAcquisition& p) {
  return !recordingPathText(p.cb()).empty() && atomicDiskWriterResult(p.cb()).load() == DiskWriterResult::pending;
}

ui::HWND PlaybackOf(const std::string& path) {
  return ui::FindWindow("PlaybackWClass", "KIVREL - " + std::filesystem::path(path).filename().string());
}

// While the program waits at the hand-over: `send` gives the user's commands and keys, then
// Grids; once the grid has turned, every one of them was dispatched. Then the writer goes on.
void DispatchedDuringHandover(test::RunningAcquisition& p, const std::function<void()>& send) {
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return HandingOver(p); })) << p.boxes();
  const bool grid = GridShown(p);
  send();
  p.command(kCmdGrids);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return GridShown(p) != grid; })) << p.boxes();
  p.resumeWriter();
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !HandingOver(p); })) << p.boxes();
}

// Brings a started program to the hand-over of `road` with its writer stopped: Record of a new
// file; the first file closed and opened again to append to (its file answer set before the
// start); the file Freeze closed, shown and reopened. `first` checks the first recording of the
// append and Freeze roads; `before` runs just before the road's last step. The file's path.
std::string ToTheHandover(test::RunningAcquisition& p, Road road, const std::function<void()>& first,
                          const std::function<void()>& before) {
  const auto failed = [] { return ::testing::Test::HasFatalFailure(); };
  std::string path = p.dataFile();
  if (road == Road::record) {
    p.stopWriter();
    if (failed()) return path;
    before();
    p.command(kCmdRecord);
    return path;
  }
  first();
  if (failed()) return path;
  if (road == Road::append) {
    p.close();
    if (!failed()) p.stopWriter();
    if (failed()) return path;
    before();
    p.command(kCmdOpen);  // the file dialog chooses the first file; Yes appends to it
    return path;
  }
  path = recordingPathText(p.cb());
  p.command(kCmdFreeze);
  ui::HWND playback = 0;
  if (!kx::testing::WaitUntil(test::kLong, [&] { return (playback = PlaybackOf(path)) != 0; })) {
    [&] { FAIL() << "no playback program shows " << path << ": " << p.boxes(); }();
    return path;
  }
  p.stopWriter();
  if (failed()) return path;
  before();
  EXPECT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
  return path;
}

// What a recording's check found: the header's seconds per scan and channels.
struct Recorded {
  double interval = 0;
  unsigned channels = 0;
};

class HandoverLock : public ::testing::TestWithParam<HandoverCase> {
 protected:
  // While the program waits at the hand-over the change comes as the user's commands and keys.
  void ChangeDuringHandover(test::RunningAcquisition& p) {
    DispatchedDuringHandover(p, [&] {
      if (GetParam().change == Change::sampleRate) {
        p.command(kCmdSampleRate);
        return;
      }
      for (char k : std::string("3\r\r")) {
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
          return ui::PostMessage(p.window(), ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0);
        }));
      }
    });
  }

  // Records (unless it already stores) and checks the file's header as it is while the scans are
  // stored against the scans stored and the instrument.
  Recorded RecordAndCheck(test::RunningAcquisition& p, const char* when) {
    SCOPED_TRACE(when);
    Recorded r;
    if (!p.storing()) p.command(kCmdRecord);
    EXPECT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    p.waitIdle();
    const std::string path(recordingPathText(p.cb()));
    const unsigned scanned = p.withInstrument([](sim::Instrument& i) { return static_cast<unsigned>(i.scanChannels().size()); });
    test::StoredRateWatch watch;
    watch.longRunScans = 150;
    const test::StoredRate stored = test::MeasureStoredRate([&] { return p.storedSamples(); }, scanned, {}, watch);
    const double frames = p.withInstrument([&](sim::Instrument& i) { return test::ToldFramesPerSecond(i, GetParam().letter); });
    const test::ReadDataFile file = test::ReadDataFileAt(path);
    EXPECT_GT(file.sampleInterval, 0) << p.boxes();
    if (file.sampleInterval <= 0) return r;
    EXPECT_EQ(file.channels, scanned) << "the header's channels are the ones the instrument scans";
    const double header = 1.0 / file.sampleInterval;
    EXPECT_NEAR(stored.scansPerSecond, header, header * kTolerance)
        << "stored scans per second against the header's (" << stored.how << ")";
    EXPECT_NEAR(file.sampleInterval, file.rateDivisor / frames, file.sampleInterval * 1e-6)
        << "the header's seconds per scan are " << file.rateDivisor << " frames of what the instrument was told ("
        << frames << " frames a second)";
    const std::string published = p.publishedHeader();
    if (published.size() >= 36) {
      double interval = 0;
      std::memcpy(&interval, published.data() + 28, 8);
      EXPECT_EQ(static_cast<unsigned char>(published[0]) & 0x1F, file.channels & 0x1F) << "the published channels";
      EXPECT_DOUBLE_EQ(interval, file.sampleInterval) << "the published seconds per scan";
    }
    r.interval = file.sampleInterval;
    r.channels = file.channels;
    return r;
  }
};

INSTANTIATE_TEST_SUITE_P(Roads, HandoverLock,
                         ::testing::Values(HandoverCase{"RecordSampleRate", ':', Road::record, Change::sampleRate},
                                           HandoverCase{"RecordChannelList", '-', Road::record, Change::channelList},
                                           HandoverCase{"AppendSampleRate", ':', Road::append, Change::sampleRate},
                                           HandoverCase{"AppendChannelList", '-', Road::append, Change::channelList},
                                           HandoverCase{"FreezeSampleRate", ':', Road::freeze, Change::sampleRate},
                                           HandoverCase{"FreezeChannelList", '-', Road::freeze, Change::channelList}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(HandoverLock, TheFileKeepsTheRateAndChannelsItsHeaderStates) {
  const HandoverCase& c = GetParam();
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = c.letter;
  setup.baudCode = 9600;
  test::RunningAcquisition p(33, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("2000");
  if (c.road == Road::append) p.setFileAnswers(p.dataFile());
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({test::Answer("SAMPLERATEBOX", {Type(kRateEdit, "160"), Click(ui::IDOK)}),
                                                  test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
  // The typed channel entry is begun first: the Channels command itself is not taken while a
  // file is open.
  const auto beginChannelList = [&] {
    if (c.change == Change::channelList) p.command(kCmdChannels);
  };

  std::vector<Recorded> recorded;
  const std::string path = ToTheHandover(
      p, c.road, [&] { recorded.push_back(RecordAndCheck(p, "first recording")); }, beginChannelList);
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(ChangeDuringHandover(p));
  if (c.road != Road::record) {
    ASSERT_EQ(std::string(recordingPathText(p.cb())), path) << "the file was reopened: " << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }
  recorded.push_back(RecordAndCheck(p, "after the hand-over"));
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(p.close());

  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  for (const Recorded& r : recorded) {
    EXPECT_DOUBLE_EQ(file.sampleInterval, r.interval) << "the closed file's seconds per scan are each recording's";
    EXPECT_EQ(file.channels, r.channels) << "the closed file's channels are each recording's";
  }
  ASSERT_NO_FATAL_FAILURE(p.exit());
}


// An annotation typed while the file is handed to the disk writer: once the file stores, what a
// crash leaves of the recording (its files as they are then, recovered as the next start does)
// holds it, and so does the closed file.
class HandoverAnnotation : public ::testing::TestWithParam<Road> {};

std::string RoadName(const ::testing::TestParamInfo<Road>& info) {
  switch (info.param) {
    case Road::record: return "Record";
    case Road::append: return "Append";
    case Road::freeze: return "Freeze";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Roads, HandoverAnnotation, ::testing::Values(Road::record, Road::append, Road::freeze),
                         RoadName);

TEST_P(HandoverAnnotation, TheAnnotationTypedIsTheOneTheRecordingKeeps) {
  const std::string typed = "typed at the hand-over";
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = '-';
  setup.baudCode = 9600;
  test::RunningAcquisition p(34, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("2000");
  if (GetParam() == Road::append) p.setFileAnswers(p.dataFile());
  ASSERT_NO_FATAL_FAILURE(p.start(test::Answers({test::Answer("USERANNOBOX", {Type(kAnnotationEdit, typed), Click(ui::IDOK)}),
                                                  test::Answer("FILESIZEBOX", {Click(ui::IDOK)})})));
  const auto storing = [&] {
    if (!p.storing()) p.command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  };
  const std::string path = ToTheHandover(p, GetParam(), storing, [] {});
  if (HasFatalFailure()) return;
  ASSERT_NO_FATAL_FAILURE(DispatchedDuringHandover(p, [&] { p.command(kCmdUserAnnotation); }));
  ASSERT_NO_FATAL_FAILURE(storing());
  // Scans past the header are in the file: the writer has had its turn.
  std::error_code ec;
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return std::filesystem::file_size(path, ec) > 2048; }));

  const test::ReadDataFile recovered = test::RecoveredAfterCrash(path, std::filesystem::path(work.path()) / "crash");
  EXPECT_EQ(std::count(recovered.annotations.begin(), recovered.annotations.end(), typed), 1)
      << "what a crash leaves: " << ::testing::PrintToString(recovered.annotations);

  ASSERT_NO_FATAL_FAILURE(p.close());
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  EXPECT_EQ(std::count(file.annotations.begin(), file.annotations.end(), typed), 1)
      << "the closed file: " << ::testing::PrintToString(file.annotations);
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
