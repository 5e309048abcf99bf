// The time axis of the recorded file, swept over the simulated instrument: every family the
// simulator plays, at the lowest line speed that carries a scan, a middle one and the highest its
// table offers, with one channel, a middle count and the largest, and every road to a rate.
// KX361ANT records as a user's program does; each case records once right after the start and
// once after its road (Sample Rate, Maximum Sample Rate, Maximum USB Burst Rate, a channel list
// typed or chosen in the channel grid while no file is open, an append to the first file, a remote mode switched on, a new RMS
// window, the Frequency dialog's OK, all three of which restart the scan; a new Sample Rate and
// then the first file as the reference, whose rate the next file takes; Record and Stop sent by
// another program, with and without Broadcast Sync Messages; a small file that fills, with Record
// Next File on Full going on in the next numbered files, or with Open New File on Full alone the
// next file asked for through the file and File Size dialogs and then recorded; Freeze during an append, the frozen file
// shown by the playback program and appended to again once it ends; the display switched between
// scrolling and the oscilloscope, or Triggered Storage chosen, both of which publish the header
// without a restart; Triggered Storage with a trigger channel and points after each trigger, alone
// or followed by an append to the first file; Freeze of a file Record began, appended to once the
// playback program ends; the program started again on its first file with a recording time on
// its command line, appended to it or, refused, recorded anew; another rate or channel list and
// then an append to the first file, which goes on with its own). Of each recording:
//  - the scans stored each second (a line fitted through the ring's count against the test's
//    clock over 3 s) are 1 / the header's seconds per scan, within 0.5%;
//  - the header's seconds per scan are the frames it averages (its rate divisor) over the frames
//    a second the instrument was told to make (its divisor as the simulator read it, or for the
//    families that stream at their line's whole speed, the speed it was set to);
//  - after a road, the header the program publishes for other programs is the one of the file;
//  - the room the program gave each file is the size set for it (the command line's size word,
//    the parameter file's default, the size or recording time typed in the File Size dialog); a
//    recording time added to a file is that time of its samples.
//  - the file's start time is its first Record's (an appended file keeps its own) and its stop
//    time the Close's, against the test's calendar clock, and its samples span no more time;
//  - a recording appended to a file begins with a start entry at the scan where it continues the
//    file, stamped with the seconds from the file's start to its Record; every file begins with
//    the start entry of its first Record, at scan 0.
//
// How the cases were chosen: per family three cases, its low, middle and high line speed each
// once and its 1, middle and largest channel count each once (a Latin square, so every speed
// meets every count across the families); the roads go round the cases so that each family
// meets two or three of the roads that it has (Maximum Sample Rate exists for the 'F', T0 and 91x
// families and the text family, Maximum USB Burst Rate for the text family only, the typed
// channel list for the families without the channel grid); the first start is in every case. The
// roads that restart the scan with the rate unchanged (a remote mode, the RMS window, Frequency)
// exist for every family: each family meets one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/dialogs/file_size_rules.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/stored_rate.h"
#include "acquisition/tests/support/told_rate.h"
#include "common/control_block.h"
#include "common/data_file_header.h"
#include "common/parameter_block.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Type;

// The highest speeds the set-up's templates offer: 460800 for the T0 and text families, 115200
// for the 91x family.
constexpr std::uint16_t kBaud460800 = 0xFFFD;
constexpr std::uint16_t kBaud115200 = 0xFFFF;
constexpr double kTolerance = 0.005;
constexpr std::uint32_t kPublishWait = 15000;
constexpr std::uint16_t kTestsChangeBit = 0x4000;
constexpr int kVkSpace = 0x20;
constexpr double kSizeWordKB = 4000;                      // the command line's size word
constexpr std::uint32_t kDefaultDataBytes = 4000 * 1024;  // the parameter file's, for the roads that type a size

// The road to the second recording's rate (the first follows the start).
enum class Road { sampleRate, maximumRate, burstRate, channels, append, remoteEvents, rmsWindow, frequency, reference, remote, remoteSync, nextFile, freeze, scrollMode, triggeredStorage,
                  openNewFile, sizeWordTime, triggerChannel, triggerAppend, triggerNextFile, freezeNew, freezeRate, rateAppend,
                  sizeWordTimeAppend, sizeWordTimeNotAppended, channelsAppend, channelGrid };

struct SweepCase {
  const char* name;
  std::uint8_t letter;
  std::uint16_t baudCode;  // of the parameter file
  unsigned channels;
  Road road;
  std::string entry;  // what the road's dialog is given (keys for the typed channel list)
  double interval = 0.02;  // seconds per scan at the start
};

// The header fields a reader of the published image takes: channels and seconds per scan.
struct Published {
  unsigned channels = 0;
  double interval = 0;
};

Published ReadPublished(test::RunningAcquisition& p) {
  const std::string image = p.publishedHeader();
  Published h;
  if (image.size() < 36) return h;
  h.channels = static_cast<unsigned char>(image[0]) | (static_cast<unsigned char>(image[1]) << 8);
  std::memcpy(&h.interval, image.data() + 28, 8);
  return h;
}

class TimeAxisSweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  // Scans the file being recorded has room for yet.
  static double RoomScans(test::RunningAcquisition& p, unsigned channels) {
    return static_cast<double>(p.cb().fileBytesLeft) / (2.0 * channels);
  }
  // The scans the file stores each second, from the moments the store was least behind.
  double MeasureScansPerSecond(test::RunningAcquisition& p, unsigned channels) {
    const test::StoredRate r = test::MeasureStoredRate([&] { return p.storedSamples(); }, channels,
                                                       [&] { return RoomScans(p, channels); });
    measuredScans_ = r.scans;
    measuring_ = r.how;
    return r.scansPerSecond;
  }

  // Record, measure, close: the file holds the scans measured, its header's rate is what was
  // stored and what the instrument was told.
  void RecordAndCheck(test::RunningAcquisition& p, const char* when, bool remote = false) {
    SCOPED_TRACE(when);
    const SweepCase& c = GetParam();
    const auto recordAsked = static_cast<std::uint32_t>(std::time(nullptr));
    if (remote) {
      ASSERT_NO_FATAL_FAILURE(probe_.post(p.window(), kCmdRecord));
    } else {
      p.command(kCmdRecord);
    }
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    path_ = recordingPathText(p.cb());
    capacities_[path_] = p.cb().fileCapacityScans;
    const unsigned n = p.cb().scanChannels;
    const bool movesOn = (c.road == Road::nextFile || c.road == Road::openNewFile ||
                         c.road == Road::triggerNextFile) && std::string(when) != "first start";
    // A small file that goes on into the next one is measured in the next one, right after it
    // was taken: the measuring never spans the close and open between two files, in which the
    // ring can stand still for longer than a loaded machine's lag.
    if (movesOn && c.road != Road::openNewFile) {
      ASSERT_NO_FATAL_FAILURE(WaitForTheNextFile(p, path_));
    }
    const std::string measuredIn(recordingPathText(p.cb()));
    const double stored = MeasureScansPerSecond(p, n);
    const double frames = p.withInstrument([&](sim::Instrument& i) { return test::ToldFramesPerSecond(i, c.letter); });
    const std::size_t scanned = p.withInstrument([](sim::Instrument& i) { return i.scanChannels().size(); });
    if (remote) {
      ASSERT_NO_FATAL_FAILURE(probe_.post(p.window(), kCmdStop));
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
      ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    }
    if (movesOn && c.road == Road::openNewFile) {
      ASSERT_NO_FATAL_FAILURE(TakeNextFileThroughTheDialogs(p));
    } else if (movesOn) {
      // Closed right after a file has been taken, the file being recorded has its whole room
      // left: the close does not meet a file that fills.
      ASSERT_NO_FATAL_FAILURE(WaitForTheNextFile(p, measuredIn));
    }
    const auto closeAsked = static_cast<std::uint32_t>(std::time(nullptr));
    ASSERT_NO_FATAL_FAILURE(p.close());
    const CloseWindow close{closeAsked, static_cast<std::uint32_t>(std::time(nullptr))};

    EXPECT_EQ(scanned, n) << "the instrument scans the file's channels";
    // A file that filled went on into the next numbered ones: each of them is checked, the
    // scans measured spread over them.
    std::vector<std::string> files = {path_};
    if (movesOn) {
      for (std::string next = path_;;) {
        const std::size_t digit = next.size() - 5;  // RUNn.KVR
        next[digit] = static_cast<char>(next[digit] + 1);
        if (!std::filesystem::exists(next)) break;
        files.push_back(next);
      }
      EXPECT_GE(files.size(), 2u) << "the full file went on into the next one: " << p.boxes();
    }
    std::size_t scans = 0;
    for (const std::string& f : files) {
      SCOPED_TRACE(f);
      const test::ReadDataFile file = test::ReadDataFileAt(f);
      EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
      ASSERT_GT(file.sampleInterval, 0) << p.boxes();
      ASSERT_GT(file.rateDivisor, 0u);
      EXPECT_EQ(file.channels, n);
      const double header = 1.0 / file.sampleInterval;
      EXPECT_NEAR(stored, header, header * kTolerance) << "stored scans per second against the header's ("
                                                       << measuring_ << ")";
      EXPECT_NEAR(file.sampleInterval, file.rateDivisor / frames, file.sampleInterval * 1e-6)
          << "the header's seconds per scan are " << file.rateDivisor << " frames of what the instrument was told ("
          << frames << " frames a second)";
      if (f != files.front()) {
        EXPECT_DOUBLE_EQ(file.sampleInterval, fileInterval_) << "the file before's";
      }
      ExpectClockTimes(file, f == files.front() ? StartWindowFor(recordAsked, closeAsked) : StartWindow{recordAsked, closeAsked},
                       close, f == files.back());
      CheckCapacity(when, f, file, f == files.back());
      ExpectFileBeginsWithStartEntry(file);
      scans += file.scans.size();
      fileInterval_ = file.sampleInterval;
      fileChannels_ = file.channels;
    }
    if (files.size() == 1) {
      EXPECT_GE(scans, static_cast<std::size_t>(measuredScans_)) << "the scans measured went into the file";
      if (appendedStart_.earliest != 0) ExpectStartEntry(test::ReadDataFileAt(path_), recordAsked);
    }
    fileScans_ = scans;
  }

  // Runs the road and waits until the instrument has been started again with its outcome and the
  // program has published the header it now records with.
  void TakeRoad(test::RunningAcquisition& p) {
    const SweepCase& c = GetParam();
    const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };
    const std::uint64_t before = starts();
    p.publishedChanges(kTestsChangeBit);
    switch (c.road) {
      case Road::sampleRate:
        p.command(kCmdSampleRate);
        break;
      case Road::maximumRate:
        p.command(kCmdMaximumSampleRate);
        break;
      case Road::burstRate:
        p.command(kCmdMaximumUsbBurstRate);
        break;
      case Road::remoteEvents:
        p.command(kCmdRemoteEventsPlus);
        break;
      case Road::reference: {
        // Another rate first; then the first file, recorded at the rate before, is the reference.
        p.command(kCmdSampleRate);
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << p.boxes();
        ASSERT_NO_FATAL_FAILURE(p.waitIdle());
        const std::uint64_t changed = starts();
        p.publishedChanges(kTestsChangeBit);
        p.command(kCmdOpenReference);
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > changed; })) << p.boxes();
        break;
      }
      case Road::rmsWindow:
        p.command(kCmdRmsWindowSize);
        break;
      case Road::scrollMode:
        p.command(kCmdScrollMode);
        break;
      case Road::triggeredStorage:
      case Road::triggerChannel:
      case Road::triggerAppend:
      case Road::triggerNextFile:
        p.command(kCmdTriggeredStorage);
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
          return test::ReadText(p.boxRecord()).find("DIALOG|TRIGSTORAGEBOX") != std::string::npos;
        })) << "the dialog was shown: " << p.boxes();
        if (c.road == Road::triggerAppend) {
          // Then the first file opened to append to, in Triggered Storage.
          ASSERT_TRUE(kx::testing::WaitUntil(kPublishWait, [&] { return (p.publishedChanges(0) & kTestsChangeBit) != 0; }));
          ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return (p.cb().displayMode & kTriggeredStorage) != 0; }))
              << "the server is told Triggered Storage";
          p.command(kCmdOpen);
          ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); }))
              << p.boxes();
          return;
        }
        break;
      case Road::frequency:
        p.command(kCmdFrequency);
        break;
      case Road::channels:
        ASSERT_NO_FATAL_FAILURE(TypeChannels(p));
        break;
      case Road::channelGrid:
        p.command(kCmdChannels);
        break;
      case Road::remote:
      case Road::remoteSync:
      case Road::nextFile:
      case Road::openNewFile:
        return;  // the second recording is the road
      case Road::sizeWordTime:
        return;  // the start is the road
      case Road::sizeWordTimeAppend:
      case Road::sizeWordTimeNotAppended:
        // The program ends and is started again on the first file with a recording time on its
        // command line: Yes to the question appends the time to the file, No records it anew.
        ASSERT_NO_FATAL_FAILURE(p.exit());
        p.setFileSize(c.entry);
        if (c.road == Road::sizeWordTimeNotAppended) p.setBoxAnswers(std::to_string(ui::IDNO));
        ASSERT_NO_FATAL_FAILURE(p.start(DialogAnswers()));
        return;
      case Road::channelsAppend:
      case Road::rateAppend:
        // Another rate or channel list first; then the first file, recorded with the set-up
        // before, is appended to.
        if (c.road == Road::rateAppend) {
          p.command(kCmdSampleRate);
        } else if (c.entry.empty()) {
          p.command(kCmdChannels);  // the channel grid
        } else {
          ASSERT_NO_FATAL_FAILURE(TypeChannels(p));
        }
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << p.boxes();
        ASSERT_NO_FATAL_FAILURE(p.waitIdle());
        [[fallthrough]];
      case Road::append:
        p.command(kCmdOpen);  // the file dialog chooses the first file; Yes appends to it
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); }))
            << p.boxes();
        return;
      case Road::freeze:
      case Road::freezeNew:
      case Road::freezeRate: {
        // An append, or a new file, frozen: the playback program shows the file; once it ends,
        // the file is reopened for the next append.
        if (c.road == Road::freeze) {
          p.command(kCmdOpen);
          ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !recordingPathText(p.cb()).empty(); }))
              << p.boxes();
        } else {
          appendedStart_ = {static_cast<std::uint32_t>(std::time(nullptr)), 0};
        }
        const std::uint64_t recorded = starts();
        p.command(kCmdRecord);
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
        ASSERT_NO_FATAL_FAILURE(p.waitIdle());
        ASSERT_NO_FATAL_FAILURE(p.waitStored(64));
        frozen_ = recordingPathText(p.cb());
        p.command(kCmdFreeze);
        if (c.road != Road::freeze) appendedStart_.latest = static_cast<std::uint32_t>(std::time(nullptr));
        ui::HWND playback = 0;
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return (playback = PlaybackOf(frozen_)) != 0; }))
            << p.boxes();
        frozenSize_ = std::filesystem::file_size(frozen_);
        scansBefore_ = test::ReadDataFileAt(frozen_).scans.size();
        if (c.road == Road::freezeRate) {
          // While the playback program shows the file, the window takes another Sample Rate (its
          // menu, or another program's command): the scan restarts at it.
          p.command(kCmdSampleRate);
          ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > recorded; })) << p.boxes();
        }
        ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
        ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
          return PlaybackOf(frozen_) == 0 && recordingPathText(p.cb()) == frozen_;
        })) << "reopened once the playback program ended: " << p.boxes();
        ASSERT_NO_FATAL_FAILURE(p.waitIdle());
        return;
      }
    }
    if (c.road != Road::scrollMode && c.road != Road::triggeredStorage && c.road != Road::triggerChannel &&
        c.road != Road::triggerNextFile) {
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > before; })) << "restarted: " << p.boxes();
    }
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.cb().columnsProduced > 0; }));
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    ASSERT_TRUE(kx::testing::WaitUntil(kPublishWait, [&] { return (p.publishedChanges(0) & kTestsChangeBit) != 0; }))
        << "the header is published again after the road";
    published_ = ReadPublished(p);
    // The trigger as the server is told it once the display has taken the mode: the second
    // input's scan position, or none.
    if (c.road == Road::triggerChannel || c.road == Road::triggerNextFile) {
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return (p.cb().displayMode & kTriggeredStorage) != 0; }))
          << "the server is told Triggered Storage";
      EXPECT_EQ(p.cb().triggerSlot, c.road == Road::triggerChannel ? 1 : 256) << "the trigger channel's scan position";
    }
  }

  // Channels, then the case's keys: the channel list typed on the main window.
  void TypeChannels(test::RunningAcquisition& p) {
    p.command(kCmdChannels);
    // The bus takes a few posts at a time: a key it cannot take yet is posted again.
    for (char k : GetParam().entry) {
      ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
        return ui::PostMessage(p.window(), ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0);
      }));
    }
  }

  // The road's dialog, and the File Size dialog of each file the second recording opens.
  std::string DialogAnswers() const {
    const SweepCase& c = GetParam();
    const bool text = c.letter == '1';
    const std::string size = test::Answer("FILESIZEBOX", {Click(ui::IDOK)});
    std::string road;
    switch (c.road) {
      case Road::sampleRate:
      case Road::reference:
      case Road::freezeRate:
      case Road::rateAppend:
        road = test::Answer(text ? "SAMPLERATEBOX2" : "SAMPLERATEBOX", {Type(kRateEdit, c.entry), Click(ui::IDOK)});
        break;
      case Road::maximumRate:
        road = test::Answer(text ? "MAXRATEBOX2" : "MAXRATEBOX", {Type(kMaxRateEdit, c.entry), Click(ui::IDOK)});
        break;
      case Road::burstRate:
        road = test::Answer("MAXUSBBURSTBOX", {Type(kBurstEdit, c.entry), Click(ui::IDOK)});
        break;
      case Road::rmsWindow:
        road = test::Answer("RMSWINDOWBOX", {Type(kWindowEdit, c.entry), Click(ui::IDOK)});
        break;
      case Road::frequency:
        road = test::Answer("FREQBOX", {Type(kWindowEdit, c.entry), Click(ui::IDOK)});
        break;
      case Road::channelGrid:
      case Road::channelsAppend:
        // Space on the grid's first cell (where its focus starts) deselects the first input; a
        // list typed on the main window has no dialog.
        if (!c.entry.empty()) return test::Answers({size, size});
        road = test::Answer("CHANSELBOX", {"key:" + std::to_string(kVkSpace), Click(ui::IDOK)});
        break;
      case Road::triggeredStorage:
        road = test::Answer("TRIGSTORAGEBOX", {Click(ui::IDOK)});
        break;
      case Road::triggerChannel:
      case Road::triggerAppend:
        road = test::Answer("TRIGSTORAGEBOX", {Type(kTriggerChannelEdit, "2"), Type(kTriggerPointsEdit, c.entry),
                                               Click(ui::IDOK)});
        break;
      case Road::nextFile:
      case Road::openNewFile:
        return SizeAnswers();
      case Road::triggerNextFile:
        return test::Answers({test::Answer("TRIGSTORAGEBOX", {Click(ui::IDOK)}), SizeAnswers()});
      default:
        return test::Answers({size, size});
    }
    return test::Answers({road, size, size});
  }

  // --- The size the user set against the room of every file a road opens ---------------------
  // The roads that fill a file (Record Next File on Full, Open New File on Full) are given their
  // size in the File Size dialog, as a user types it: kilobytes, or a recording time ("h:m:s").
  // Their start has no size word: its File Size dialog takes the parameter file's default size
  // with OK, so that the typed answer goes to the dialog of the second recording.
  bool TypesSize() const {
    const Road r = GetParam().road;
    return r == Road::nextFile || r == Road::openNewFile || r == Road::triggerNextFile;
  }

  // The second recording's File Size dialog gets the typed size; with Open New File on Full the
  // next file's dialog offers the size set last, taken with OK.
  std::string SizeAnswers() const {
    const std::string& entry = GetParam().entry;
    const int field = entry.find(':') != std::string::npos ? kFileSizeTimeEdit : kFileSizeEdit;
    const std::string typed = test::Answer("FILESIZEBOX", {Type(field, entry), Click(ui::IDOK)});
    return test::Answers({typed, test::Answer("FILESIZEBOX", {Click(ui::IDOK)})});
  }

  // Open New File on Full alone: the full file is closed and Open asks for the next one (its file
  // dialog offers the next number, its File Size dialog the size set last); the user then records.
  void TakeNextFileThroughTheDialogs(test::RunningAcquisition& p) {
    const auto shown = [&](const std::string& kind, const std::string& name) {
      std::size_t count = 0;
      for (const auto& line : test::RecordLines(p.boxRecord())) count += line.size() > 1 && line[0] == kind && (name.empty() || line[1] == name);
      return count;
    };
    // The start's size dialog, the second recording's and the next file's.
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      return shown("FILEDIALOG", "") == 2 && shown("DIALOG", "FILESIZEBOX") == 3 && !p.recording();
    })) << "the next file asked for: " << test::ReadText(p.boxRecord());
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
    p.command(kCmdRecord);
    ASSERT_NO_FATAL_FAILURE(WaitForTheNextFile(p, path_));
  }

  // Waits until a file other than `after` stores, and notes its room.
  void WaitForTheNextFile(test::RunningAcquisition& p, const std::string& after) {
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] {
      const std::string now(recordingPathText(p.cb()));
      if (now.empty() || now == after || !p.storing()) return false;
      capacities_[now] = p.cb().fileCapacityScans;
      return true;
    })) << p.boxes();
  }

  // The room the program gave a file (its scans, noted while it recorded) against the size that
  // was set for it: at the start the command line's size word (kilobytes, or a recording time)
  // or, for the roads that type one, the parameter file's default; after the road the typed size
  // or time, or for an append the size to add that its File Size dialog offers (the parameter
  // file's default), or the recording time its command line adds, after the data already in the
  // file. A file that filled holds its whole room.
  void CheckCapacity(const char* when, const std::string& path, const test::ReadDataFile& file, bool last) {
    const bool first = std::string(when) == "first start";
    const bool appended = !first && (GetParam().road == Road::append || GetParam().road == Road::sizeWordTimeAppend);
    if (!first && !appended && !TypesSize() && GetParam().road != Road::sizeWordTimeNotAppended) return;
    ASSERT_TRUE(capacities_.count(path)) << "the file's room was noted while it recorded";
    const double capacity = capacities_[path];
    const std::string& entry = GetParam().entry;
    const double scanBytes = 2.0 * file.channels;
    const double parameterDefault = (TypesSize() ? kDefaultDataBytes : test::InstrumentSetup{}.dataBytes) +
                                    kx::test::headerSizeOf(16);
    if (appended && GetParam().road == Road::sizeWordTimeAppend) {
      const double seconds = static_cast<double>(*ParseRecordingTime(entry));
      EXPECT_NEAR(capacity - firstDataBytes_ / scanBytes, seconds / file.sampleInterval, 1.0)
          << "scans for the recording time added, " << entry << ", after the " << firstDataBytes_ << " bytes in the file";
    } else if (appended) {
      EXPECT_EQ(capacity, std::floor((firstDataBytes_ + parameterDefault) / scanBytes))
          << "scans for the " << parameterDefault << " bytes added to " << firstDataBytes_;
    } else if ((first ? GetParam().road == Road::sizeWordTime
                      : TypesSize() || GetParam().road == Road::sizeWordTimeNotAppended) &&
               entry.find(':') != std::string::npos) {
      const double seconds = static_cast<double>(*ParseRecordingTime(entry));
      EXPECT_NEAR(capacity, seconds / file.sampleInterval, 1.0) << "scans for the recording time set, " << entry;
    } else {
      const double size = !first ? std::stod(entry) * 1024 : TypesSize() ? parameterDefault : kSizeWordKB * 1024.0;
      EXPECT_EQ(capacity, std::floor((size - file.headerSize) / scanBytes)) << "scans for " << size << " bytes";
    }
    if (!last) {
      EXPECT_EQ(static_cast<double>(file.scans.size()), capacity) << "the full file holds its whole room";
    }
    if (first) firstDataBytes_ = file.dataBytes;
  }

  std::map<std::string, std::uint32_t> capacities_;  // file path -> the room the program gave it, in scans
  double firstDataBytes_ = 0;                          // of the first recording's file

  // The calendar seconds the file's start time may take: a file begun by this recording starts
  // between its Record and its Close; one it appends to keeps the start of its first recording.
  struct StartWindow {
    std::uint32_t earliest = 0, latest = 0;
  };
  StartWindow StartWindowFor(std::uint32_t recordAsked, std::uint32_t closeAsked) const {
    return appendedStart_.earliest != 0 ? appendedStart_ : StartWindow{recordAsked, closeAsked};
  }
  // The calendar seconds from the Close asked to the file seen closed (a loaded machine may take
  // seconds between them: the program stops the storage and waits for the disk writer first).
  struct CloseWindow {
    std::uint32_t asked = 0, done = 0;
  };
  // The file's start and stop times (calendar seconds) against the test's clock: the start as
  // above, the stop when the file was closed, at the Close (or, for a file that filled, before
  // it), and the samples cover no more time than the file was open for.
  void ExpectClockTimes(const test::ReadDataFile& file, StartWindow start, CloseWindow close, bool closed) {
    EXPECT_GE(file.startTime, start.earliest) << "the start time is the file's first Record";
    EXPECT_LE(file.startTime, start.latest) << "the start time is the file's first Record";
    EXPECT_LE(file.stopTime, close.done) << "the stop time is no later than the file's close";
    if (closed) {
      EXPECT_GE(file.stopTime, close.asked) << "the stop time is the Close's";
    }
    const double covered = static_cast<double>(file.scans.size()) * file.sampleInterval;
    EXPECT_LE(covered, static_cast<double>(file.stopTime) - file.startTime + 2.0)
        << "the samples span no more time than the file was recorded for";
    if (fileStart_ == 0) fileStart_ = file.startTime;
  }
  // The playback program's window showing a file (0 while there is none).
  static ui::HWND PlaybackOf(const std::string& path) {
    return ui::FindWindow("PlaybackWClass", "KIVREL - " + std::filesystem::path(path).filename().string());
  }
  // The trigger the dialog was given, as the recorded file's header holds it: the second input,
  // typed "2" (index 1, its nibbles in words 104 and 100), Triggered Storage (word 104 bit 14, word 106 bit 1), not Free
  // Running, and the points stored after each trigger (bytes 56-59).
  static void ExpectTriggerInFile(const std::string& path, std::uint32_t points) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b(112);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(b.data()), 112));
    const auto word = [&](std::size_t at) { return static_cast<unsigned>(b[at] | (b[at + 1] << 8)); };
    EXPECT_EQ(((word(100) >> 4) & 0xF) * 16 + ((word(104) >> 8) & 0xF), 1u) << "the trigger channel";
    EXPECT_EQ(word(100) & 0x100, 0u) << "not Free Run";
    EXPECT_NE(word(104) & 0x4000, 0u);
    EXPECT_NE(word(106) & 0x2, 0u) << "Triggered Storage";
    EXPECT_EQ(word(56) | (word(58) << 16), points) << "points after the trigger";
  }
  std::string frozen_;             // the file Freeze closed and reopened
  std::uintmax_t frozenSize_ = 0;  // its size while the playback program showed it
  // A recording appended to a file begins with a start entry: the scan at which it continues the
  // file and the seconds from the file's start to its Record. Without it the appended samples
  // would follow the earlier ones on the time axis as if no time had passed between them.
  void ExpectStartEntry(const test::ReadDataFile& file, std::uint32_t recordAsked) const {
    const std::uint32_t since = recordAsked - file.startTime;
    bool found = false;
    for (const test::ReadMark& m : file.marks) {
      if (m.scan == scansBefore_ && m.stamp && *m.stamp >= since && *m.stamp <= since + 2) found = true;
    }
    std::string entries;
    for (std::int32_t e : file.entries) entries += " " + std::to_string(e);
    EXPECT_TRUE(found) << "a start entry {" << scansBefore_ << ", " << since << "..} where the append begins; entries:"
                       << entries;
  }
  // Every file, also each next one of a file that filled and one later appended to, begins with
  // the start entry of its first Record: scan 0, stamped with the seconds from the file's start
  // to that Record's arm, which follows the file's creation at once.
  static void ExpectFileBeginsWithStartEntry(const test::ReadDataFile& file) {
    ASSERT_GE(file.entries.size(), 2u) << "a start entry (the file holds " << file.scans.size() << " scans)";
    EXPECT_EQ(file.entries[0], 0) << "at scan 0";
    EXPECT_GE(file.entries[1], 0) << "stamped from the file's start";
    EXPECT_LE(file.entries[1], 2) << "stamped from the file's start";
  }
  std::size_t scansBefore_ = 0;  // the scans in the file an append continues
  std::size_t fileScans_ = 0;    // the scans of the file recorded last
  StartWindow appendedStart_;  // set when the next recording appends to a known file
  std::uint32_t fileStart_ = 0;       // of the first file

  std::string path_;  // of the file recorded last
  double measuredScans_ = 0;
  std::string measuring_;  // what the store did while the last rate was measured
  double fileInterval_ = 0;
  unsigned fileChannels_ = 0;
  Published published_;
  test::SlaveProbe probe_;  // sends Record and Stop as another program does
};

INSTANTIATE_TEST_SUITE_P(
    Families, TimeAxisSweep,
    ::testing::Values(
        // '-' runs its line at 4800 whatever the parameter file says.
        SweepCase{"Dash4800_1_SampleRate", '-', 4800, 1, Road::sampleRate, "100"},
        SweepCase{"Dash9600_2_Channels", '-', 9600, 2, Road::channels, "3\r\r"},
        SweepCase{"Dash38400_4_Append", '-', 38400, 4, Road::append, ""},
        // The text family's USB link runs as fast as it makes samples: the parameter file's
        // speed does not count.
        SweepCase{"Text9600_1_Append", '1', 9600, 1, Road::append, ""},
        SweepCase{"Text38400_2_BurstRate", '1', 38400, 2, Road::burstRate, "4000"},
        SweepCase{"Text38400_4_SampleRate", '1', 38400, 4, Road::sampleRate, "480"},
        SweepCase{"Text460800_8_MaximumRate", '1', kBaud460800, 8, Road::maximumRate, "200"},
        // T0: 2400 baud carries no scan (the program refuses it).
        SweepCase{"Zero4800_1_SampleRate", '0', 4800, 1, Road::sampleRate, "40"},
        SweepCase{"Zero38400_4_MaximumRate", '0', 38400, 4, Road::maximumRate, "600"},
        SweepCase{"Zero460800_2_Append", '0', kBaud460800, 2, Road::append, ""},
        // (At 4800 baud no maximum rate fits the T0 family: its line carries less than its
        // slowest burst clock.)
        SweepCase{"Colon4800_2_Append", ':', 4800, 2, Road::append, ""},
        SweepCase{"Colon38400_1_MaximumRate", ':', 38400, 1, Road::maximumRate, "900"},
        SweepCase{"Colon460800_4_SampleRate", ':', kBaud460800, 4, Road::sampleRate, "2000"},
        // The gain-group family: 2400, 4800 and 9600 baud, two inputs.
        SweepCase{"Gain2400_1_Channels", '2', 2400, 1, Road::channels, "2\r\r"},
        SweepCase{"Gain4800_2_SampleRate", '2', 4800, 2, Road::sampleRate, "60"},
        SweepCase{"Gain9600_2_Append", '2', 9600, 2, Road::append, ""},
        // 91x: 4800 is the lowest speed of its table.
        SweepCase{"G4800_1_MaximumRate", 'G', 4800, 1, Road::maximumRate, "120"},
        SweepCase{"G38400_16_SampleRate", 'G', 38400, 16, Road::sampleRate, "400"},
        SweepCase{"G115200_8_Append", 'G', kBaud115200, 8, Road::append, ""},
        SweepCase{"I4800_4_SampleRate", 'I', 4800, 4, Road::sampleRate, "100"},
        SweepCase{"I38400_1_Append", 'I', 38400, 1, Road::append, ""},
        SweepCase{"I115200_8_MaximumRate", 'I', kBaud115200, 8, Road::maximumRate, "2400"},
        // 'F' runs its line at 19200 whatever the parameter file says; it scans the inputs the
        // program lists for it, else all four.
        SweepCase{"F9600_1_SampleRate", 'F', 9600, 1, Road::sampleRate, "300"},
        SweepCase{"F19200_2_Append", 'F', 19200, 2, Road::append, ""},
        SweepCase{"F38400_4_MaximumRate", 'F', 38400, 4, Road::maximumRate, "400"},
        SweepCase{"Z2400_2_Append", 'Z', 2400, 2, Road::append, ""},
        SweepCase{"Z4800_1_Channels", 'Z', 4800, 1, Road::channels, "2\r\r"},
        SweepCase{"Z9600_2_SampleRate", 'Z', 9600, 2, Road::sampleRate, "200"},
        // A speed the server does not set for the line families ('Z', '2'): it sets 9600 and
        // 2400 when asked for them, else the line runs at 4800.
        SweepCase{"Z19200_2_SampleRate", 'Z', 19200, 2, Road::sampleRate, "100"},
        SweepCase{"Gain460800_1_Channels", '2', kBaud460800, 1, Road::channels, "2\r\r"},
        // The line families stream at their line's speed whatever maximum the user sets: the
        // maximum bounds the rate, the line makes it.
        SweepCase{"Z4800_1_MaximumRate", 'Z', 4800, 1, Road::maximumRate, "100"},
        SweepCase{"Gain9600_2_MaximumRate", '2', 9600, 2, Road::maximumRate, "300"},
        SweepCase{"Dash4800_2_MaximumRate", '-', 4800, 2, Road::maximumRate, "150"},
        // The roads that restart the scan at the rate it has, one per family.
        SweepCase{"Dash9600_4_RemoteEvents", '-', 9600, 4, Road::remoteEvents, ""},
        SweepCase{"Text38400_2_Frequency", '1', 38400, 2, Road::frequency, "20"},
        SweepCase{"Zero38400_2_RmsWindow", '0', 38400, 2, Road::rmsWindow, "10"},
        SweepCase{"Colon9600_2_RemoteEvents", ':', 9600, 2, Road::remoteEvents, ""},
        SweepCase{"Gain4800_1_RmsWindow", '2', 4800, 1, Road::rmsWindow, "10"},
        SweepCase{"G38400_4_Frequency", 'G', 38400, 4, Road::frequency, "20"},
        SweepCase{"I38400_8_RemoteEvents", 'I', 38400, 8, Road::remoteEvents, ""},
        SweepCase{"F19200_4_RmsWindow", 'F', 19200, 4, Road::rmsWindow, "10"},
        SweepCase{"Z4800_2_Frequency", 'Z', 4800, 2, Road::frequency, "20"},
        // The reference's rate, after another one was chosen.
        SweepCase{"Text38400_2_Reference", '1', 38400, 2, Road::reference, "30"},
        SweepCase{"Colon38400_2_Reference", ':', 38400, 2, Road::reference, "300"},
        SweepCase{"G38400_2_Reference", 'G', 38400, 2, Road::reference, "60"},
        // Record and Stop from another program.
        SweepCase{"Text38400_4_Remote", '1', 38400, 4, Road::remote, ""},
        SweepCase{"Zero38400_2_RemoteSync", '0', 38400, 2, Road::remoteSync, ""},
        SweepCase{"F19200_2_Remote", 'F', 19200, 2, Road::remote, ""},
        SweepCase{"I38400_4_RemoteSync", 'I', 38400, 4, Road::remoteSync, ""},
        // A file of 64 KB, filled within a few seconds.
        SweepCase{"Gain9600_2_ScrollMode", '2', 9600, 2, Road::scrollMode, ""},
        SweepCase{"Z9600_1_ScrollMode", 'Z', 9600, 1, Road::scrollMode, ""},
        SweepCase{"Zero38400_2_TriggeredStorage", '0', 38400, 2, Road::triggeredStorage, ""},
        SweepCase{"G38400_4_Freeze", 'G', 38400, 4, Road::freeze, ""},
        SweepCase{"Text38400_4_NextFile", '1', 38400, 4, Road::nextFile, "64", 0.0008},
        // The size typed as a recording time for Record Next File on Full; Open New File on Full
        // alone, whose next file goes through the file dialog and the File Size dialog.
        SweepCase{"Text38400_4_NextFileTime", '1', 38400, 4, Road::nextFile, "0:00:05", 0.0008},
        SweepCase{"Text38400_4_OpenNewFile", '1', 38400, 4, Road::openNewFile, "48", 0.0008},
        SweepCase{"G38400_4_OpenNewFileTime", 'G', 38400, 4, Road::openNewFile, "0:00:05"},
        // The command line's size word as a recording time (one that holds the two blocks the size
        // check asks for: a smaller one is refused and the File Size dialog decides).
        SweepCase{"Zero38400_2_SizeWordTime", '0', 38400, 2, Road::sizeWordTime, "0:10:00"},
        // A default header whose rate the instrument does not run: 100 scans/s of 2 channels on a
        // 4800-baud line run at its whole 240 samples/s; 666.7 scans/s lie off the 91x family's
        // divisors at 38400 baud. The time typed is the time at the rate run.
        SweepCase{"Dash4800_2_SizeWordTimeOffTheLine", '-', 4800, 2, Road::sizeWordTime, "0:10:00", 0.01},
        SweepCase{"G38400_2_SizeWordTimeOffTheGrid", 'G', 38400, 2, Road::sizeWordTime, "0:10:00", 0.0015},
        // The program started again on its first file with a recording time to add: the file is
        // appended to for that time.
        SweepCase{"Zero38400_2_SizeWordTimeAppend", '0', 38400, 2, Road::sizeWordTimeAppend, "0:10:00"},
        // The same refused (No): the file is recorded anew and holds the time after its header.
        SweepCase{"Zero38400_2_SizeWordTimeNotAppended", '0', 38400, 2, Road::sizeWordTimeNotAppended, "0:10:00"},
        // Triggered Storage with a trigger on the second input and points after each trigger, on
        // a T0, a 91x and a streaming family; then an append to the first file in it; without a
        // channel trigger, where each Record stores until its file is full and the next file goes
        // on; Freeze of a file begun by Record (not an append).
        SweepCase{"Zero38400_2_TriggerChannel", '0', 38400, 2, Road::triggerChannel, "100"},
        SweepCase{"G38400_4_TriggerChannel", 'G', 38400, 4, Road::triggerChannel, "70000"},
        SweepCase{"Dash9600_2_TriggerChannel", '-', 9600, 2, Road::triggerChannel, "50"},
        SweepCase{"Zero38400_2_TriggerAppend", '0', 38400, 2, Road::triggerAppend, "100"},
        SweepCase{"I38400_2_TriggerAppend", 'I', 38400, 2, Road::triggerAppend, "100"},
        SweepCase{"Text38400_4_TriggerNextFile", '1', 38400, 4, Road::triggerNextFile, "64", 0.0008},
        SweepCase{"Zero38400_2_FreezeNew", '0', 38400, 2, Road::freezeNew, ""},
        SweepCase{"Text38400_4_FreezeNew", '1', 38400, 4, Road::freezeNew, ""},
        // Another Sample Rate while the frozen file is shown: the file goes on at its own rate.
        SweepCase{"Zero38400_2_FreezeRate", '0', 38400, 2, Road::freezeRate, "20"},
        SweepCase{"Text38400_2_FreezeRate", '1', 38400, 2, Road::freezeRate, "30"},
        SweepCase{"G38400_2_FreezeRate", 'G', 38400, 2, Road::freezeRate, "20"},
        // Another Sample Rate, then the first file opened to append to: it goes on at its rate.
        SweepCase{"Colon38400_2_RateAppend", ':', 38400, 2, Road::rateAppend, "20"},
        SweepCase{"F19200_1_RateAppend", 'F', 19200, 1, Road::rateAppend, "10"},
        // Another channel list typed, then the first file opened to append to: it goes on with
        // its channels and its rate.
        SweepCase{"Dash9600_2_ChannelsAppend", '-', 9600, 2, Road::channelsAppend, "3\r\r"},
        SweepCase{"Z4800_1_ChannelsAppend", 'Z', 4800, 1, Road::channelsAppend, "2\r\r"},
        SweepCase{"Gain4800_2_ChannelsAppend", '2', 4800, 2, Road::channelsAppend, "1\r\r"},
        // 'F' scans the inputs typed for it.
        SweepCase{"F19200_2_Channels", 'F', 19200, 2, Road::channels, "3\r\r"},
        SweepCase{"F19200_1_ChannelsAppend", 'F', 19200, 1, Road::channelsAppend, "2\r\r"},
        // The channel grid of the T0, 91x and text families: the first input deselected.
        SweepCase{"Zero38400_2_ChannelGrid", '0', 38400, 2, Road::channelGrid, ""},
        SweepCase{"G38400_4_ChannelGrid", 'G', 38400, 4, Road::channelGrid, ""},
        SweepCase{"Text38400_4_ChannelGrid", '1', 38400, 4, Road::channelGrid, ""},
        SweepCase{"Colon38400_2_ChannelGridAppend", ':', 38400, 2, Road::channelsAppend, ""},
        SweepCase{"I38400_4_ChannelGridAppend", 'I', 38400, 4, Road::channelsAppend, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(TimeAxisSweep, StoredScansAreTheHeadersAndTheInstrumentWasToldItsDivisor) {
  const SweepCase& c = GetParam();
  kxtest::TempFolder work;
  test::InstrumentSetup setup{.letter = c.letter, .baudCode = c.baudCode, .channels = c.channels, .sampleInterval = c.interval};
  if (TypesSize()) setup.dataBytes = kDefaultDataBytes;
  test::RunningAcquisition p(23, work.path(), setup);
  ASSERT_TRUE(p.ready());
  if (c.road == Road::remoteSync) p.setAcquisitionFlags(AcquisitionFlag::broadcastSync);
  if (c.road == Road::nextFile || c.road == Road::triggerNextFile) {
    p.parameterFile()[944] |= AcquisitionOption::openNewFileOnFull | AcquisitionOption::recordNextFileOnFull;
  }
  if (c.road == Road::openNewFile) p.parameterFile()[944] |= AcquisitionOption::openNewFileOnFull;
  if (c.road == Road::triggerNextFile) {
    // No channel trigger (channel 255: both nibbles set) and 100 points after each trigger: each
    // Record stores until its file is full.
    std::vector<std::uint8_t>& image = p.parameterFile();
    image[2048 + 100] |= 0xF0;
    image[2048 + 105] |= 0x0F;
    image[2048 + 56] = 100;
  }
  if (!TypesSize()) p.setFileSize(c.road == Road::sizeWordTime ? c.entry : std::to_string(static_cast<int>(kSizeWordKB)));
  // The second recording's file: the first one again to append to, else the name offered next.
  // The reference road: the first file as the reference, then the name Record offers.
  const bool appends = c.road == Road::append || c.road == Road::freeze || c.road == Road::triggerAppend ||
                       c.road == Road::rateAppend || c.road == Road::channelsAppend || c.road == Road::sizeWordTimeAppend;
  p.setFileAnswers(appends ? p.dataFile() : c.road == Road::reference ? p.dataFile() + ";=" : c.road == Road::openNewFile ? "=;=" : "=");
  ASSERT_NO_FATAL_FAILURE(p.start(DialogAnswers()));

  ASSERT_NO_FATAL_FAILURE(RecordAndCheck(p, "first start"));
  const double first = fileInterval_;
  const unsigned firstChannels = fileChannels_;
  const std::uintmax_t firstSize = std::filesystem::file_size(path_);
  if (appends) appendedStart_ = {fileStart_, fileStart_};
  if (c.road == Road::append || c.road == Road::triggerAppend || c.road == Road::rateAppend ||
      c.road == Road::channelsAppend || c.road == Road::sizeWordTimeAppend) {
    scansBefore_ = fileScans_;
  }

  ASSERT_NO_FATAL_FAILURE(TakeRoad(p));
  const bool remote = c.road == Road::remote || c.road == Road::remoteSync;
  ASSERT_NO_FATAL_FAILURE(RecordAndCheck(p, "after the road", remote));
  if (appends) {
    EXPECT_EQ(path_, p.dataFile());
    EXPECT_GT(std::filesystem::file_size(path_), firstSize) << "appended";
    EXPECT_DOUBLE_EQ(fileInterval_, first);
    EXPECT_EQ(fileChannels_, firstChannels) << "the file goes on with its own channels";
  } else if (c.road == Road::freezeNew || c.road == Road::freezeRate) {
    EXPECT_EQ(path_, frozen_) << "the frozen file is appended to";
    EXPECT_NE(path_, p.dataFile());
    EXPECT_GT(std::filesystem::file_size(path_), frozenSize_) << "appended";
    EXPECT_DOUBLE_EQ(fileInterval_, first);
  } else if (remote || TypesSize() || c.road == Road::sizeWordTime || c.road == Road::sizeWordTimeNotAppended) {
    EXPECT_DOUBLE_EQ(fileInterval_, first) << "the rate of the first recording";  // no road to another
  } else {
    if (c.road == Road::reference || c.road == Road::scrollMode || c.road == Road::triggeredStorage ||
        c.road == Road::triggerChannel) {
      EXPECT_DOUBLE_EQ(fileInterval_, first) << "the reference's rate, or the rate the display mode leaves";
    }
    EXPECT_EQ(published_.channels, fileChannels_) << "the published header's channels";
    EXPECT_DOUBLE_EQ(published_.interval, fileInterval_) << "the published header's seconds per scan";
  }
  if (c.road == Road::triggerChannel || c.road == Road::triggerAppend) ExpectTriggerInFile(path_, std::stoul(c.entry));
  if (c.road == Road::burstRate) {
    const double burst = p.withInstrument([](sim::Instrument& i) { return 750000.0 / i.divisor(); }) * p.cb().scanChannels;
    EXPECT_LE(burst, std::stod(c.entry) * (1 + 1e-9)) << "all channels within the maximum USB burst rate";
  }
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

// The free-running families of codes 4 and 5 have no start the program could send: it says so
// and records nothing.
class FreeRunningFamily : public ::testing::TestWithParam<std::uint8_t> {};

INSTANTIATE_TEST_SUITE_P(Codes, FreeRunningFamily, ::testing::Values(std::uint8_t{4}, std::uint8_t{5}),
                         [](const auto& info) { return "Code" + std::to_string(info.param); });

TEST_P(FreeRunningFamily, TheProgramSaysSoAndRecordsNothing) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = GetParam();
  setup.baudCode = 9600;
  test::RunningAcquisition p(23, work.path(), setup);
  ASSERT_TRUE(p.ready());
  ASSERT_NO_FATAL_FAILURE(p.spawn());
  EXPECT_EQ(p.waitEnd(), std::optional<std::uint32_t>(0u)) << p.startState();
  EXPECT_NE(p.boxes().find("Instruments of device code " + std::to_string(GetParam()) + " cannot be recorded"),
            std::string::npos)
      << p.boxes();
  EXPECT_FALSE(std::filesystem::exists(p.dataFile())) << "nothing recorded";
}

}  // namespace
}  // namespace kx::acq
