// A data file whose set-up is not the one running (another channel list, rate or gain), taken up
// again: opened to be appended to, or named as the reference of the next recording. The
// program's whole start-up runs in this process against the real driver copy, server, disk
// writer and the simulated instrument.
//  - The instrument scans the file's channels with the file's gains again, and what is recorded
//    next holds them, with scans as wide as the instrument's.
//  - An annotation typed while the file is opened for append (the program sets the acquisition
//    up from the file and fits its window to the file's plot, and the user's command runs while
//    it waits meanwhile) is in the recording once: in what a crash leaves of it as soon as the
//    file is open again (recovered as the next start does), and in the file closed after a
//    further recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "acquisition/dialogs/channel_settings_dialog.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/in_process_program.h"
#include "acquisition/tests/support/recover_file.h"
#include "acquisition/view/program_scaling.h"
#include "common/control_block.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

enum class SetupChange { channelList, sampleRate };

struct AppendCase {
  const char* name;
  SetupChange change;
};

// Records into the chosen file until the server has put a few hundred samples into the ring,
// then stops and closes it; false when the recording did not start or stored nothing.
bool RecordAWhile(ProgramState& s, ui::HWND window) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  ui::SendMessage(window, ui::WM_COMMAND, kCmdRecord, 0);
  if (s.recording.state != 1) return false;
  const std::uint32_t wraps = atomicWrapCount(cb).load();
  const std::uint32_t from = atomicWriteIndex(cb).load();
  if (!kx::testing::WaitUntil(kLong, [&] { return atomicWrapCount(cb).load() > wraps || atomicWriteIndex(cb).load() > from + 200; })) {
    return false;
  }
  ui::SendMessage(window, ui::WM_COMMAND, kCmdStop, 0);
  ui::SendMessage(window, ui::WM_COMMAND, kCmdClose, 0);
  return s.recording.state == 0;
}

// The plot size a file's header keeps for the window that shows it (as a recording made in
// another window size, or saved by the playback program, holds).
void SetSavedPlotSize(const std::string& path, std::uint16_t height, std::uint16_t width) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(18);
  f.write(reinterpret_cast<const char*>(&height), 2);
  f.write(reinterpret_cast<const char*>(&width), 2);
}

class SetupTakenFromFile : public test::InProcessProgram {
 protected:
  void SetUp() override { StartInstrument(17, 2, '-', true); }

  // The last gain command of the gain-pair family the instrument was sent ("" for none).
  std::string LastGainCommand() {
    return runner_->with([](sim::Instrument& i) {
      std::string last;
      for (const std::string& c : i.commands()) {
        if (!c.empty() && c[0] == 'G') last = c;
      }
      return last;
    });
  }

  // The channels the instrument scans (0-based).
  std::vector<std::uint32_t> InstrumentChannels() {
    return runner_->with([](sim::Instrument& i) { return i.scanChannels(); });
  }
  std::vector<std::uint32_t> ZeroBased(const std::vector<unsigned>& physical) {
    std::vector<std::uint32_t> c;
    for (unsigned p : physical) c.push_back(p - 1);
    return c;
  }
  // Starts the program and records RUN1.KVR with the parameter file's two channels.
  test::ReadDataFile StartAndRecordFirst(ProgramState& s, const char* windowClass) {
    s.arguments = DriverArgument();
    window_ = CreateMainWindow(windowClass);
    EXPECT_EQ(RunStartup(s, window_), 0) << ::testing::PrintToString(messages_.texts());
    EXPECT_TRUE(ChooseDataFile(s, firstPath()));
    EXPECT_TRUE(RecordAWhile(s, window_)) << ::testing::PrintToString(messages_.texts());
    test::ReadDataFile first = test::ReadDataFileAt(firstPath());
    EXPECT_TRUE(first.sound()) << ::testing::PrintToString(first.problems);
    return first;
  }
  // The channel list moves on: channel 3 added on the status line.
  void TypeThirdChannel(ProgramState& s) {
    ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannels, 0);
    for (char k : std::string("3\r\b")) ui::SendMessage(window_, ui::WM_CHAR, static_cast<ui::WPARAM>(k), 0);
    ASSERT_EQ(s.enabledCount(), 3u);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return InstrumentChannels().size() == 3; }))
        << ::testing::PrintToString(InstrumentChannels());
  }
  std::string firstPath() const { return work_ / "RUN1.KVR"; }
  // Records NEXT.KVR a while with the set-up in force and reads it back.
  test::ReadDataFile RecordNextFile(ProgramState& s) {
    const std::string next = work_ / "NEXT.KVR";
    EXPECT_TRUE(ChooseDataFile(s, next));
    [&] { ASSERT_TRUE(RecordAWhile(s, window_)) << ::testing::PrintToString(messages_.texts()); }();
    test::ReadDataFile file = test::ReadDataFileAt(next);
    EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
    return file;
  }
};

class AnnotationAtAppend : public SetupTakenFromFile, public ::testing::WithParamInterface<AppendCase> {};

INSTANTIATE_TEST_SUITE_P(Roads, AnnotationAtAppend,
                         ::testing::Values(AppendCase{"OtherChannels", SetupChange::channelList},
                                           AppendCase{"OtherRate", SetupChange::sampleRate}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(AnnotationAtAppend, IsKeptInTheRecordingOnceAndTheFilesChannelsAreScanned) {
  const std::string typed = "typed while the file opens";
  ProgramState& s = NewProgram();
  const bool channels = GetParam().change == SetupChange::channelList;
  const test::ReadDataFile first =
      StartAndRecordFirst(s, channels ? "KX361AC-annotate-channels" : "KX361AC-annotate-rate");
  if (HasFailure()) return;
  const std::string path = firstPath();

  // The set-up moves on from the file's: another channel list typed, or another rate chosen.
  if (channels) {
    ASSERT_NO_FATAL_FAILURE(TypeThirdChannel(s));
  } else {
    messages_.host.scriptDialog(ui::test::Script("SAMPLERATEBOX", {ui::test::Type(kRateEdit, "20"), "OK"}));
    ui::SendMessage(window_, ui::WM_COMMAND, kCmdSampleRate, 0);
    ASSERT_NE(BuildFileHeader(s).header.sampleInterval, first.sampleInterval) << ::testing::PrintToString(messages_.texts());
  }
  // The window is not the size of the file's plot: the reopen fits it.
  SetSavedPlotSize(path, 299, 480);
  ui::SetWindowPos(window_, 0, 0, 0, 900, 700, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);

  // The user's annotation command waits in the queue; the reopen's first wait runs it.
  messages_.host.scriptDialog(ui::test::Script("USERANNOBOX", {ui::test::Type(kAnnotationEdit, typed), "OK"}));
  ASSERT_TRUE(ui::PostMessage(window_, ui::WM_COMMAND, kCmdUserAnnotation, 0));
  ASSERT_EQ(ReopenForAppend(s, path), 0) << ::testing::PrintToString(messages_.texts());
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&msg);  // in case no wait ran it
  ASSERT_EQ(s.recording.state, 1);
  EXPECT_EQ(s.enabledCount(), first.channels) << "the acquisition goes on with the file's channels";
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return InstrumentChannels() == ZeroBased(first.physicalChannels); }))
      << "the instrument scans " << ::testing::PrintToString(InstrumentChannels());

  const test::ReadDataFile recovered = test::RecoveredAfterCrash(path, std::filesystem::path(work_.path()) / "crash");
  EXPECT_EQ(std::count(recovered.annotations.begin(), recovered.annotations.end(), typed), 1)
      << "what a crash leaves: " << ::testing::PrintToString(recovered.annotations);

  ASSERT_TRUE(RecordAWhile(s, window_)) << "the appended recording stores: " << ::testing::PrintToString(messages_.texts());
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  EXPECT_EQ(std::count(file.annotations.begin(), file.annotations.end(), typed), 1)
      << "the closed file: " << ::testing::PrintToString(file.annotations);
  EXPECT_EQ(file.sampleInterval, first.sampleInterval);
  EXPECT_EQ(file.physicalChannels, first.physicalChannels);
  EXPECT_GT(file.scans.size(), first.scans.size()) << "the append stored scans";
  ui::DestroyWindow(window_);
}

// Open Reference File with another channel list running: the instrument scans the reference's
// channels, and the next recording holds them.
TEST_F(SetupTakenFromFile, AReferencesChannelsAreScannedAndRecorded) {
  ProgramState& s = NewProgram();
  const test::ReadDataFile first = StartAndRecordFirst(s, "KX361AC-reference-channels");
  if (HasFailure()) return;
  ASSERT_NO_FATAL_FAILURE(TypeThirdChannel(s));

  messages_.host.answerFileDialog(firstPath());
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdOpenReference, 0);
  EXPECT_EQ(s.enabledCount(), first.channels) << ::testing::PrintToString(messages_.texts());
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return InstrumentChannels() == ZeroBased(first.physicalChannels); }))
      << "the instrument scans " << ::testing::PrintToString(InstrumentChannels());

  const test::ReadDataFile file = RecordNextFile(s);
  if (HasFatalFailure()) return;
  EXPECT_EQ(file.physicalChannels, first.physicalChannels);
  ASSERT_FALSE(file.scans.empty());
  EXPECT_EQ(file.scans.front().size(), InstrumentChannels().size());
  ui::DestroyWindow(window_);
}

// The gain-pair family learns the gains of channels 1 and 2 at each start: Open Reference File
// after another gain was chosen tells the instrument the reference's gains again, and the next
// recording's channels have them.
class GainPairsTakenFromFile : public SetupTakenFromFile {
 protected:
  void SetUp() override { StartInstrument(18, 2, '2', true); }
};

TEST_F(GainPairsTakenFromFile, AReferencesGainsAreToldToTheInstrumentAndRecorded) {
  ProgramState& s = NewProgram();
  const test::ReadDataFile first = StartAndRecordFirst(s, "KX361AC-reference-gains");
  if (HasFailure()) return;
  const std::string told = LastGainCommand();
  ASSERT_FALSE(told.empty());
  FocusWaveform(s, 0);
  messages_.host.scriptDialog(ui::test::Script("GAINBOX", {ui::test::Pick(kGainList, 1), "OK"}));  // gain 10
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannelSettings, 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return LastGainCommand() == "G3"; })) << LastGainCommand();

  messages_.host.answerFileDialog(firstPath());
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdOpenReference, 0);
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return LastGainCommand() == told; }))
      << "the instrument was told " << LastGainCommand() << ", the reference's gain is " << told;

  const test::ReadDataFile file = RecordNextFile(s);
  if (HasFatalFailure()) return;
  EXPECT_EQ(file.recordGains, first.recordGains);
  EXPECT_EQ(LastGainCommand(), told) << "the gain told while the file was recorded";
  ui::DestroyWindow(window_);
}

}  // namespace
}  // namespace kx::acq
