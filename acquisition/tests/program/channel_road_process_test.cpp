// The road of channel changes to the instrument and into a recording: the program's whole
// start-up runs in this process against the real driver copy, server and the simulated
// instrument. A channel list typed on the main window (Channels, then the keys) reconfigures the
// running acquisition with each committed number, and the simulator's record of what it was told
// shows the channels it scans after each restart. A gain chosen in Channel Settings reaches the
// instrument's gain command, and the file recorded next, read back by the independent reader,
// holds the new gain and the line rescaled for it, and the mark inserted meanwhile (which beeps
// once the server took it).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "acquisition/control/channel_configuration.h"
#include "acquisition/dialogs/channel_settings_dialog.h"
#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/menu/menu_state.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/startup/startup.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/in_process_program.h"
#include "acquisition/view/program_scaling.h"
#include "common/control_block.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/menu.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kLong = 30000;

// The last command of `letter` the simulated instrument was sent ("" for none).
std::string LastCommand(sim::PortRunner& runner, char letter) {
  return runner.with([letter](sim::Instrument& i) {
    std::string last;
    for (const std::string& c : i.commands()) {
      if (!c.empty() && c[0] == letter) last = c;
    }
    return last;
  });
}

// Records into `path` until the server has stored a few hundred samples, runs `meanwhile`
// while recording, then stops and closes the file; false when the recording did not start.
bool RecordAWhile(ProgramState& s, ui::HWND window, const std::string& path,
                  const std::function<void()>& meanwhile = {}) {
  AcquisitionControlBlock& cb = *s.controlBlock();
  if (!ChooseDataFile(s, path)) return false;
  ui::SendMessage(window, ui::WM_COMMAND, kCmdRecord, 0);
  if (s.recording.state != 1) return false;
  const std::uint32_t wraps = atomicWrapCount(cb).load();
  if (!kx::testing::WaitUntil(kLong, [&] { return atomicWrapCount(cb).load() > wraps || atomicWriteIndex(cb).load() > 200; })) {
    return false;
  }
  if (meanwhile) meanwhile();
  ui::SendMessage(window, ui::WM_COMMAND, kCmdStop, 0);
  ui::SendMessage(window, ui::WM_COMMAND, kCmdClose, 0);
  return true;
}

// The program's start-up run in this process on the simulated instrument.
class ScanningProgram : public test::InProcessProgram {
 protected:
  // Starts `s` on a main window of class `windowClass`: true once it scans.
  bool StartScanning(ProgramState& s, const char* windowClass) {
    s.arguments = DriverArgument();
    window_ = CreateMainWindow(windowClass);
    if (RunStartup(s, window_) != 0) {
      ADD_FAILURE() << "the start-up failed: " << ::testing::PrintToString(messages_.texts());
      return false;
    }
    AcquisitionControlBlock& cb = *s.controlBlock();
    return kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; });
  }
};

class ChannelRoad : public ScanningProgram {
 protected:
  void SetUp() override { StartInstrument(12, 2, '-', true); }

  // The channels the instrument scans and the last channel selection it was sent.
  std::vector<std::uint32_t> InstrumentChannels() {
    return runner_->with([](sim::Instrument& i) { return i.scanChannels(); });
  }
  std::string LastSelection() { return LastCommand(*runner_, 'C'); }
};

TEST_F(ChannelRoad, TypedChannelsReachTheInstrumentsScan) {
  ProgramState& s = NewProgram();
  ASSERT_TRUE(StartScanning(s, "KX361AC-channels")) << "scanning";
  AcquisitionControlBlock& cb = *s.controlBlock();
  EXPECT_EQ(InstrumentChannels(), (std::vector<std::uint32_t>{0, 1}));
  const std::size_t boxes = messages_.texts().size();

  ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannels, 0);
  struct Step {
    const char* keys;
    std::vector<std::uint32_t> scanned;  // by the instrument, 0-based
    std::vector<unsigned> scanOrder;     // the program's
  };
  const Step steps[] = {
      {"4\r", {0, 1, 3}, {0, 1, 3}},
      {"-1\r", {1, 3}, {1, 3}},
      {"3\r", {1, 2, 3}, {1, 2, 3}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.keys);
    const std::string before = LastSelection();
    for (const char* k = step.keys; *k; ++k) ui::SendMessage(window_, ui::WM_CHAR, static_cast<ui::WPARAM>(*k), 0);
    EXPECT_EQ(s.scanOrder, step.scanOrder);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return InstrumentChannels() == step.scanned; }))
        << "the instrument scans " << ::testing::PrintToString(InstrumentChannels()) << " after "
        << before << " -> " << LastSelection();
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; }))
        << "the server fills the ring again";
    EXPECT_EQ(cb.scanChannels, step.scanned.size());
  }
  EXPECT_EQ(messages_.texts().size(), boxes) << ::testing::PrintToString(messages_.texts());
  ui::SendMessage(window_, ui::WM_CHAR, '\b', 0);

  // The file recorded next holds the typed channels: one record per scanned channel, with its
  // channel number, and scans as wide as the instrument's.
  const std::string path = work_ / "TYPED.KVR";
  ASSERT_TRUE(RecordAWhile(s, window_, path)) << ::testing::PrintToString(messages_.texts());
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  EXPECT_EQ(file.physicalChannels, (std::vector<unsigned>{2, 3, 4})) << "channels 2, 3 and 4 as typed";
  ASSERT_FALSE(file.scans.empty());
  EXPECT_EQ(file.scans.front().size(), InstrumentChannels().size());
}

class GainRoad : public ScanningProgram {
 protected:
  void SetUp() override { StartInstrument(13, 2, '2', true); }
  std::string LastGainCommand() { return LastCommand(*runner_, 'G'); }
};

TEST_F(GainRoad, ANewGainReachesTheInstrumentAndTheNextRecording) {
  ProgramState& s = NewProgram();
  ASSERT_TRUE(StartScanning(s, "KX361AC-gains")) << "scanning";
  EXPECT_TRUE(ui::GetMenuState(ui::GetMenu(window_), kCmdScrollMode, ui::MF_BYCOMMAND) & ui::MF_CHECKED)
      << "the configuration set the display mode's check";
  AcquisitionControlBlock& cb = *s.controlBlock();
  const double slope = s.channels[0].calSlope;

  FocusWaveform(s, 0);  // the first waveform, which shows the first channel, is selected
  ASSERT_EQ(SelectedWaveformChannel(s), 0);
  messages_.host.scriptDialog(ui::test::Script("GAINBOX", {ui::test::Pick(kGainList, 1), "OK"}));  // gain 10
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannelSettings, 0);
  EXPECT_DOUBLE_EQ(s.channels[0].calSlope, slope / 10);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return LastGainCommand() == "G3"; }))
      << "the instrument was told gain code 3 (gain 10): " << LastGainCommand();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return atomicWriteIndex(cb).load() > 20; })) << "scanning again";

  const std::string path = work_ / "GAIN.KVR";
  std::vector<ui::SoundRecord> sounds;
  ASSERT_TRUE(RecordAWhile(s, window_, path, [&] {
    ui::ClearRecordedSounds();
    ui::SendMessage(window_, ui::WM_COMMAND, kCmdInsertMark, 0);
    sounds = ui::RecordedSounds();
  })) << ::testing::PrintToString(messages_.texts());
  ASSERT_EQ(sounds.size(), 1u) << "Insert Mark beeps once the server took the mark";
  EXPECT_EQ(sounds[0].type, static_cast<ui::UINT>(ui::MB_ICONASTERISK));
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  ASSERT_EQ(file.recordGains.size(), 2u);
  EXPECT_EQ(file.recordGains[0], 10);
  EXPECT_EQ(file.recordGains[1], 1);
  EXPECT_DOUBLE_EQ(file.recordSlopes[0], slope / 10);
  EXPECT_FALSE(file.scans.empty());
  EXPECT_EQ(std::count_if(file.marks.begin(), file.marks.end(), [](const test::ReadMark& m) { return !m.stamp; }), 1)
      << "the inserted mark";
}

// A gain chosen in Channel Settings is told to the instrument again at the restart another
// setting makes (a new sample rate), the file recorded after it holds the gain, and Save Default
// Setup leaves it in the parameter file on disk at once (what a kill leaves for the next start).
TEST_F(GainRoad, AChosenGainIsToldAgainAtARestartAndSavedAtOnce) {
  ProgramState& s = NewProgram();
  ASSERT_TRUE(StartScanning(s, "KX361AC-gains-kept")) << "scanning";
  FocusWaveform(s, 0);
  messages_.host.scriptDialog(ui::test::Script("GAINBOX", {ui::test::Pick(kGainList, 1), "OK"}));  // gain 10
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdChannelSettings, 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return LastGainCommand() == "G3"; })) << LastGainCommand();

  runner_->with([](sim::Instrument& i) {
    i.clearObservations();
    return 0;
  });
  const std::uint64_t starts = runner_->with([](sim::Instrument& i) { return i.starts(); });
  messages_.host.scriptDialog(ui::test::Script("SAMPLERATEBOX", {ui::test::Type(kRateEdit, "20"), "OK"}));
  ui::SendMessage(window_, ui::WM_COMMAND, kCmdSampleRate, 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return runner_->with([](sim::Instrument& i) { return i.starts(); }) > starts; }))
      << ::testing::PrintToString(messages_.texts());
  EXPECT_EQ(LastGainCommand(), "G3") << "the restart tells the chosen gain again";

  const std::string path = work_ / "KEPT.KVR";
  ASSERT_TRUE(RecordAWhile(s, window_, path)) << ::testing::PrintToString(messages_.texts());
  const test::ReadDataFile file = test::ReadDataFileAt(path);
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  ASSERT_EQ(file.recordGains.size(), 2u);
  EXPECT_EQ(file.recordGains[0], 10);
  EXPECT_EQ(file.recordGains[1], 1);

  ui::SendMessage(window_, ui::WM_COMMAND, kCmdSaveDefaultSetup, 0);
  const std::vector<std::uint8_t> saved = kx::test::readBytes(work_ / "DIZERARO.BIN");
  ASSERT_GE(saved.size(), 2048u + sizeof(DataFileHeader) + 2 * sizeof(ChannelRecord));
  ChannelRecord first{}, second{};
  std::memcpy(&first, saved.data() + 2048 + sizeof(DataFileHeader), sizeof first);
  std::memcpy(&second, saved.data() + 2048 + sizeof(DataFileHeader) + sizeof first, sizeof second);
  EXPECT_EQ(first.physicalChannel & 0x3F, 1);
  EXPECT_EQ(ChannelGain(first), 10) << "the default header the next start sets up from";
  EXPECT_EQ(ChannelGain(second), 1);
}

}  // namespace
}  // namespace kx::acq
