// The settings that shape a file's scans and time axis stay as they are while the file is open.
// KX361ANT records from the simulated instrument; the commands of those settings (Sample Rate,
// Maximum Sample Rate, RMS Window Size, Channels, Open, Open Reference File, Triggered Storage)
// come as menu commands and as KivrelSlave from another process while the file is open: none of
// them opens its dialog, the instrument is not restarted and the recording goes on. Once the
// file is closed Sample Rate is taken again. The same holds for a file recorded from the start
// ("-A") and for a file that is open but stopped (Record then goes on with the file's rate).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "acquisition/display_dialogs/rate_dialogs.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

using ui::test::Click;
using ui::test::Type;

constexpr ui::UINT kLockedCommands[] = {kCmdSampleRate, kCmdMaximumSampleRate, kCmdRmsWindowSize, kCmdChannels,
                                        kCmdOpen,       kCmdOpenReference,     kCmdTriggeredStorage};

// The dialogs (and file dialogs) the program has shown so far.
std::vector<std::string> DialogsShown(const test::RunningAcquisition& p) {
  std::vector<std::string> shown;
  for (const auto& line : test::RecordLines(p.boxRecord())) {
    if (!line.empty() && (line[0] == "DIALOG" || line[0] == "FILEDIALOG")) shown.push_back(line.size() > 1 ? line[1] : "");
  }
  return shown;
}

struct LockCase {
  const char* name;
  bool recordAtStart;  // "-A": the file is recorded from the start
  bool stopped;        // the commands come while the open file is stopped
};

class SettingsLock : public ::testing::TestWithParam<LockCase> {};

INSTANTIATE_TEST_SUITE_P(Roads, SettingsLock,
                         ::testing::Values(LockCase{"Record", false, false}, LockCase{"RecordAtStart", true, false},
                                           LockCase{"Stopped", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SettingsLock, TheFilesSettingsAreNotTakenWhileItIsOpen) {
  kxtest::TempFolder work;
  test::InstrumentSetup setup;
  setup.letter = ':';
  setup.baudCode = 9600;
  test::RunningAcquisition p(24, work.path(), setup);
  ASSERT_TRUE(p.ready());
  p.setFileSize("2000");
  if (GetParam().recordAtStart) p.setOptions({"-A"});
  const std::string answers =
      test::Answers({test::Answer("SAMPLERATEBOX", {Type(kRateEdit, "50"), Click(ui::IDOK)}),
                     test::Answer("MAXRATEBOX", {Type(kMaxRateEdit, "150"), Click(ui::IDOK)}),
                     test::Answer("RMSWINDOWBOX", {Type(kWindowEdit, "8"), Click(ui::IDOK)})});
  ASSERT_NO_FATAL_FAILURE(p.start(answers));
  if (!GetParam().recordAtStart) p.command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  const double interval = test::ReadDataFileAt(p.dataFile()).sampleInterval;
  if (GetParam().stopped) {
    p.command(kCmdStop);
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return !p.recording(); })) << p.boxes();
    ASSERT_NO_FATAL_FAILURE(p.waitIdle());
  }

  const auto starts = [&] { return p.withInstrument([](sim::Instrument& i) { return i.starts(); }); };
  const std::uint64_t startsBefore = starts();
  const std::size_t dialogsBefore = DialogsShown(p).size();
  // As a menu command and as another program (the toolbar) sends it. The bus takes a few posts
  // at a time: one it cannot take yet is posted again.
  const ui::UINT slave = ui::RegisterWindowMessage("KivrelSlave");
  const auto post = [&](ui::UINT message, ui::UINT command) {
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return ui::PostMessage(p.window(), message, command, 0); }));
  };
  for (ui::UINT command : kLockedCommands) {
    ASSERT_NO_FATAL_FAILURE(post(ui::WM_COMMAND, command));
    ASSERT_NO_FATAL_FAILURE(post(slave, command));
  }
  if (GetParam().stopped) {
    // Record again after them: the file goes on storing at the rate it has.
    ASSERT_NO_FATAL_FAILURE(post(ui::WM_COMMAND, kCmdRecord));
    ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.storing(); })) << p.boxes();
  }
  // A mark after them: once it is written, every command before it was dispatched.
  const std::uint64_t marks = p.kveSize();
  ASSERT_NO_FATAL_FAILURE(post(ui::WM_COMMAND, kCmdInsertMark));
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return p.kveSize() > marks; })) << p.boxes();
  ASSERT_NO_FATAL_FAILURE(p.waitIdle());

  const std::vector<std::string> shown = DialogsShown(p);
  EXPECT_EQ(std::vector<std::string>(shown.begin() + static_cast<std::ptrdiff_t>(dialogsBefore), shown.end()),
            std::vector<std::string>{})
      << "no dialog of a locked command while the file is open";
  EXPECT_EQ(starts(), startsBefore) << "the instrument was not restarted";
  EXPECT_TRUE(p.storing()) << "the recording goes on";

  ASSERT_NO_FATAL_FAILURE(p.close());
  const test::ReadDataFile file = test::ReadDataFileAt(p.dataFile());
  EXPECT_TRUE(file.sound()) << ::testing::PrintToString(file.problems);
  EXPECT_DOUBLE_EQ(file.sampleInterval, interval) << "the header keeps the rate its scans were taken at";

  // Closed: the rate may change again.
  p.command(kCmdSampleRate);
  ASSERT_TRUE(kx::testing::WaitUntil(test::kLong, [&] { return starts() > startsBefore; })) << p.boxes();
  const std::vector<std::string> after = DialogsShown(p);
  EXPECT_NE(std::find(after.begin(), after.end(), "SAMPLERATEBOX"), after.end());
  ASSERT_NO_FATAL_FAILURE(p.exit());
}

}  // namespace
}  // namespace kx::acq
