// The time axis of a file recorded in segments over the Ethernet road, for the T0 family and the
// 91x series: Record, Stop, a pause and Record again, as a user does; or an instrument that drops
// its link while it records and is found again by the device restart the lost link's alarm runs;
// a small file that fills and goes on in the next numbered files (Record Next File on Full); a
// file closed and opened again to append to, also after another channel list was chosen; Freeze
// while the file stores. Also with the instrument's input in charge of the storage or of the event
// marks (the remote modes), and in Triggered Storage with a trigger channel and points after each
// trigger.
// Each segment's scans must take the times they were recorded at (segment_times.h), in every file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/status/alarms.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/ethernet_road_rig.h"
#include "acquisition/tests/support/segment_times.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

using test::NowSeconds;
using test::Segment;

// What comes between the segments: a Stop and a Record; a lost link; a full file handed over to
// the next one; a Stop, Close, and Open of the same file to append to, and a Record; a Stop, the
// remote mode switched on (which restarts the scan while the file stays open), and a Record;
// Freeze while the file stores (it is closed, shown by the playback program and reopened once
// that ends), and a Record.
// A remote mode switched while the file stores (the next Record takes it), then Stop and Record.
enum class Pause { stopAndRecord, linkLost, nextFile, reopen, modeBetween, freeze, modeWhileStoring };

struct SegmentsCase {
  const char* name;
  const char* code;  // the instance: 600-639 the T0 family, 640-669 the 91x series
  char family;
  Pause pause;
  ui::UINT mode = 0;       // the remote mode command sent before the first Record, or between the
                           // segments (modeBetween); 0: none
  bool triggered = false;  // Triggered Storage on the second input chosen before the first Record
  bool channelsBetween = false;  // reopen: the first input deselected in Channels between Close and Open
};

constexpr int kVkSpace = 0x20;

constexpr std::uint32_t kPauseSeconds = 4;  // between a Stop and the next Record
constexpr std::uint32_t kRefusedMs = 3000;  // the lost instrument takes no connection this long
constexpr unsigned kFiles = 3;              // of a recording that fills its files: two full, one stopped

// The header's remote-mode bits (word 108, bits 12-15) each remote mode command leaves.
std::uint16_t ModeBits(ui::UINT mode) {
  switch (mode) {
    case kCmdRemoteEventsPlus: return 0x1000;
    case kCmdRemoteEventsMinus: return 0x1000 | 0x4000;
    case kCmdRemoteStorage1: return 0x2000;
    case kCmdRemoteStorage0: return 0x2000 | 0x8000;
    default: return 0;
  }
}

class EthernetSegments : public test::EthernetRoad, public ::testing::WithParamInterface<SegmentsCase> {
 protected:
  EthernetSegments() : EthernetRoad(GetParam().code, GetParam().family) {}
  void command(ui::UINT id) { ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, id, 0)); }
  bool storing() {
    const std::uint8_t flags = atomicControlFlags(cb()).load();
    return (flags & ControlFlag::RECORDING) && !(flags & ControlFlag::ARM);
  }
  bool recording() { return (atomicControlFlags(cb()).load() & ControlFlag::RECORDING) != 0; }
  void record(Segment& s) {
    s.begins = NowSeconds();
    command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return storing(); })) << State();
    s.begun = NowSeconds();
    ASSERT_TRUE(advances(400)) << Record();
  }
  void stop(Segment& s) {
    s.ends = NowSeconds();
    command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !recording(); })) << Record();
    s.ended = NowSeconds();
  }
  void stopAndRecord(std::vector<Segment>& segments) {
    segments.resize(3);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      if (i > 0) {
        const std::uint32_t resume = segments[i - 1].ended + kPauseSeconds + 1;
        ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return NowSeconds() >= resume; }));
      }
      ASSERT_NO_FATAL_FAILURE(record(segments[i]));
      ASSERT_NO_FATAL_FAILURE(stop(segments[i]));
    }
  }
  // One Record; the instrument drops its link and refuses connections for a while; the alarm the
  // lost link raises runs the device restart, which finds it again, and the scan goes on into
  // the file; then Stop.
  void linkLost(std::vector<Segment>& segments) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    segments[0].ends = NowSeconds();
    instrument_.refuseFor(kRefusedMs);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !instrument_.connected(); }));
    segments[0].ended = NowSeconds();
    ASSERT_TRUE(ui::PostMessage(window_, ui::RegisterWindowMessage("KivrelAlarm"), kAlarmDeviceQuit, 0));
    segments[1].begins = segments[0].ends;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return instrument_.connectionsAccepted() >= 2; })) << Record();
    ASSERT_TRUE(advances(2)) << "the scan goes on after the reconnect: " << Record();
    segments[1].begun = NowSeconds();
    ASSERT_TRUE(advances(400)) << Record();
    ASSERT_NO_FATAL_FAILURE(stop(segments[1]));
  }
  // One Record into a small file: when it is full the next numbered file takes over, and so on;
  // the last one is stopped. Each file is one segment: a file's last scan was stored while the
  // test last saw it with room left, the next file's first scan after that.
  void nextFile(std::vector<Segment>& segments) {
    segments.resize(kFiles);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    files_ = {std::string(recordingPathText(cb()))};
    for (unsigned i = 1; i < kFiles; ++i) {
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
        const std::string now(recordingPathText(cb()));
        if (now == files_.back()) {
          if (cb().fileBytesLeft != 0) segments[i - 1].ends = NowSeconds();
          return false;
        }
        if (segments[i - 1].ended == 0) segments[i - 1].ended = NowSeconds();
        return !now.empty() && storing();
      })) << Record();
      segments[i].begins = segments[i - 1].ends;
      segments[i].begun = NowSeconds();
      files_.push_back(std::string(recordingPathText(cb())));
    }
    ASSERT_TRUE(advances(400)) << Record();
    ASSERT_NO_FATAL_FAILURE(stop(segments.back()));
  }
  // Record and Stop; Close; the same file opened again (the file dialog's answer), appended to
  // (Yes) with the size its File Size dialog offers; after a pause Record and Stop.
  void reopen(std::vector<Segment>& segments) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    ASSERT_NO_FATAL_FAILURE(stop(segments[0]));
    command(kCmdClose);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << Record();
    if (GetParam().channelsBetween) {
      // The file goes on with its own channels when it is opened again.
      const auto starts = [&] { return instrument_.with([](sim::Instrument& i) { return i.starts(); }); };
      const std::uint64_t before = starts();
      command(kCmdChannels);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return starts() > before && cb().scanChannels == 1; })) << Record();
    }
    command(kCmdOpen);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !recordingPathText(cb()).empty(); })) << Record();
    const std::uint32_t resume = segments[0].ended + kPauseSeconds + 1;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return NowSeconds() >= resume; }));
    ASSERT_NO_FATAL_FAILURE(record(segments[1]));
    ASSERT_NO_FATAL_FAILURE(stop(segments[1]));
  }

  // Record and Stop; the remote mode switched on, with the file open; after a pause Record and
  // Stop. Or the mode switched while the first Record stores, then Stop.
  void modeBetween(std::vector<Segment>& segments, ui::UINT mode) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    if (GetParam().pause == Pause::modeWhileStoring) command(mode);
    ASSERT_NO_FATAL_FAILURE(stop(segments[0]));
    const auto starts = [&] { return instrument_.with([](sim::Instrument& i) { return i.starts(); }); };
    const std::uint64_t before = starts();
    if (GetParam().pause == Pause::modeBetween) {
      command(mode);
      ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return starts() > before; })) << "the scan restarted: " << Record();
    }
    const std::uint32_t resume = segments[0].ended + kPauseSeconds + 1;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return NowSeconds() >= resume; }));
    ASSERT_NO_FATAL_FAILURE(record(segments[1]));
    ASSERT_NO_FATAL_FAILURE(stop(segments[1]));
  }

  // Record; Freeze while the file stores: the playback program shows the closed file, and once it
  // ends the file is opened again to append to; after a pause Record and Stop.
  void freeze(std::vector<Segment>& segments) {
    segments.resize(2);
    ASSERT_NO_FATAL_FAILURE(record(segments[0]));
    const std::string file = work_ / "RUN1.KVR";
    const std::string title = "KIVREL - RUN1.KVR";
    segments[0].ends = NowSeconds();
    command(kCmdFreeze);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !recording(); })) << Record();
    segments[0].ended = NowSeconds();
    ui::HWND playback = 0;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (playback = ui::FindWindow("PlaybackWClass", title)) != 0; }))
        << Record();
    ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
      return ui::FindWindow("PlaybackWClass", title) == 0 && std::string(recordingPathText(cb())) == file;
    })) << "reopened once the playback program ended: " << Record();
    const std::uint32_t resume = segments[0].ended + kPauseSeconds + 1;
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return NowSeconds() >= resume; }));
    ASSERT_NO_FATAL_FAILURE(record(segments[1]));
    ASSERT_NO_FATAL_FAILURE(stop(segments[1]));
  }

  std::vector<std::string> files_;  // the files a recording that fills went through
};

TEST_P(EthernetSegments, EachSegmentsScansTakeTheTimesTheyWereRecordedAt) {
  const SegmentsCase& c = GetParam();
  test::InstrumentSetup setup;
  setup.channels = 2;
  setup.sampleInterval = 0.01;
  std::uint16_t options = 0;
  if (c.pause == Pause::nextFile) {
    // Files of 16 KB (the parameter file's default size, which the File Size dialog offers) at
    // 500 scans a second of 2 channels (a 115200-baud link carries them): each fills in about 8 s.
    options = AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull;
    setup.sampleInterval = 0.002;
    setup.baudCode = 0xFFFF;
    setup.dataBytes = 16 * 1024;
    sizeWord_.clear();
  }
  const std::string size = test::Answer("FILESIZEBOX", {ui::test::Click(ui::IDOK)});
  answers_ = test::Answers({size, size, size, size});
  if (c.triggered) {
    answers_ = test::Answers({test::Answer("TRIGSTORAGEBOX", {ui::test::Type(kTriggerChannelEdit, "2"),
                                                              ui::test::Type(kTriggerPointsEdit, "100"),
                                                              ui::test::Click(ui::IDOK)}),
                              answers_});
  }
  if (c.pause == Pause::reopen) fileAnswers_ = work_ / "RUN1.KVR";
  if (c.channelsBetween) {
    answers_ = test::Answers({test::Answer("CHANSELBOX", {"key:" + std::to_string(kVkSpace), ui::test::Click(ui::IDOK)}),
                              answers_});
  }
  if (c.pause == Pause::freeze) {
    // The playback program Freeze starts inherits the answers: its exit question (it has no OK)
    // takes Exit with No Save.
    constexpr int kPlaybackExitWithNoSave = 1202;
    answers_ = test::Answers({test::Answer("EXITSVBOX", {ui::test::Click(kPlaybackExitWithNoSave)}), answers_});
  }
  ASSERT_NO_FATAL_FAILURE(prepare(options, setup));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  ASSERT_TRUE(advances(200)) << "the scan runs: " << Record();
  // The instrument's remote inputs are set up for a remote mode, as the device manager's Remote
  // Options set them in its memory: a 91x instrument then carries their state, in the place of its
  // first word's two lowest data bits, which its ramp on channel 0 fills otherwise.
  if (c.mode != 0) instrument_.with([](sim::Instrument& i) { i.setRemoteInputs(true); });
  // Taken before the Record posted after them.
  if (c.triggered) command(kCmdTriggeredStorage);
  if (c.mode != 0 && c.pause != Pause::modeBetween && c.pause != Pause::modeWhileStoring) command(c.mode);
  std::vector<Segment> segments;
  switch (c.pause) {
    case Pause::stopAndRecord: ASSERT_NO_FATAL_FAILURE(stopAndRecord(segments)); break;
    case Pause::linkLost: ASSERT_NO_FATAL_FAILURE(linkLost(segments)); break;
    case Pause::nextFile: ASSERT_NO_FATAL_FAILURE(nextFile(segments)); break;
    case Pause::reopen: ASSERT_NO_FATAL_FAILURE(reopen(segments)); break;
    case Pause::modeBetween:
    case Pause::modeWhileStoring: ASSERT_NO_FATAL_FAILURE(modeBetween(segments, c.mode)); break;
    case Pause::freeze: ASSERT_NO_FATAL_FAILURE(freeze(segments)); break;
  }
  command(kCmdClose);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(cb()).empty(); })) << Record();

  // The instrument's inputs, set up for the mode, flag no scan of their own: in a remote-event mode
  // the file's flags are the instrument's events only (none here), otherwise the segment starts.
  const test::StartFlags startFlags = (ModeBits(c.mode) & 0x1000) ? test::StartFlags::none : test::StartFlags::only;
  // A recording that fills its files: each file is one segment, timed from its own start.
  const std::vector<std::string> files = c.pause == Pause::nextFile ? files_ : std::vector<std::string>{work_ / "RUN1.KVR"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i]);
    const test::ReadDataFile f = test::ReadDataFileAt(files[i]);
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_EQ(f.channels, setup.channels) << "the file's channels throughout";
    std::ifstream in(files[i], std::ios::binary);
    std::uint16_t storageOptions = 0;
    in.seekg(108);
    in.read(reinterpret_cast<char*>(&storageOptions), 2);
    EXPECT_EQ(storageOptions & 0xF000, ModeBits(c.mode)) << "the remote mode recorded in";
    if (c.pause == Pause::nextFile) {
      test::ExpectSegmentsTimed(f, {segments[i]}, 0, startFlags);
    } else {
      test::ExpectSegmentsTimed(f, segments, c.pause == Pause::linkLost ? 0 : kPauseSeconds,
                                c.pause == Pause::modeBetween || c.pause == Pause::modeWhileStoring ? test::StartFlags::none
                                                                                                    : startFlags);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EthernetSegments,
    ::testing::Values(SegmentsCase{"StopAndRecordT0", "626", ':', Pause::stopAndRecord},
                      SegmentsCase{"StopAndRecordG", "656", 'G', Pause::stopAndRecord},
                      SegmentsCase{"LinkLostT0", "627", ':', Pause::linkLost},
                      SegmentsCase{"LinkLostG", "657", 'G', Pause::linkLost},
                      SegmentsCase{"StopAndRecordRemoteStorageT0", "628", ':', Pause::stopAndRecord, kCmdRemoteStorage1},
                      SegmentsCase{"LinkLostRemoteStorageT0", "629", ':', Pause::linkLost, kCmdRemoteStorage1},
                      SegmentsCase{"StopAndRecordRemoteStorageG", "658", 'G', Pause::stopAndRecord, kCmdRemoteStorage1},
                      SegmentsCase{"LinkLostRemoteStorageG", "659", 'G', Pause::linkLost, kCmdRemoteStorage1},
                      // A full file handed over to the next, on either family, plain and in each
                      // remote-storage mode.
                      SegmentsCase{"NextFileT0", "613", ':', Pause::nextFile},
                      SegmentsCase{"NextFileRemoteStorageG", "643", 'G', Pause::nextFile, kCmdRemoteStorage1},
                      SegmentsCase{"NextFileRemoteStorage0T0", "614", ':', Pause::nextFile, kCmdRemoteStorage0},
                      // A file closed and appended to.
                      SegmentsCase{"ReopenRemoteStorageT0", "615", ':', Pause::reopen, kCmdRemoteStorage1},
                      SegmentsCase{"ReopenG", "647", 'G', Pause::reopen},
                      // The instrument's events in charge of the marks.
                      SegmentsCase{"StopAndRecordRemoteEventsG", "648", 'G', Pause::stopAndRecord, kCmdRemoteEventsPlus},
                      SegmentsCase{"LinkLostRemoteEventsMinusT0", "616", ':', Pause::linkLost, kCmdRemoteEventsMinus},
                      // Triggered Storage with a trigger channel, alone and with remote storage.
                      SegmentsCase{"StopAndRecordTriggeredG", "649", 'G', Pause::stopAndRecord, 0, true},
                      SegmentsCase{"LinkLostTriggeredRemoteStorageT0", "617", ':', Pause::linkLost, kCmdRemoteStorage1, true},
                      SegmentsCase{"NextFileTriggeredRemoteStorageG", "661", 'G', Pause::nextFile, kCmdRemoteStorage1, true},
                      // A remote mode switched on between two Records into the open file.
                      SegmentsCase{"RemoteStorageBetweenT0", "618", ':', Pause::modeBetween, kCmdRemoteStorage1},
                      SegmentsCase{"RemoteEventsBetweenG", "662", 'G', Pause::modeBetween, kCmdRemoteEventsPlus},
                      // Freeze while the file stores, plain and with the instrument's input in
                      // charge of the storage.
                      SegmentsCase{"FreezeT0", "619", ':', Pause::freeze},
                      SegmentsCase{"FreezeRemoteStorageG", "660", 'G', Pause::freeze, kCmdRemoteStorage1},
                      // Another channel list chosen while the file is closed: opened again, the
                      // file goes on with its own.
                      SegmentsCase{"ReopenOtherChannelsT0", "607", ':', Pause::reopen, 0, false, true},
                      SegmentsCase{"ReopenOtherChannelsI", "681", 'I', Pause::reopen, 0, false, true},
                      // A remote mode switched while the file stores.
                      SegmentsCase{"RemoteStorageWhileStoringT0", "608", ':', Pause::modeWhileStoring, kCmdRemoteStorage1},
                      SegmentsCase{"RemoteEventsWhileStoringI", "682", 'I', Pause::modeWhileStoring, kCmdRemoteEventsPlus}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kx::acq
