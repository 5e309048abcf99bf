// The acquisition program as a real process with its companion programs: stand-ins for the
// toolbar and the add-ons (one small program copied under each name) record the arguments they
// were started with; the playback program is the real KIVREL32.
// Checked: KivrelSlave commands from another process start and stop a recording and insert
// commented marks (with the text from the dialog-text slot, and through the comment dialog);
// the real toolbox ZEZADOD starts with the driver library's name and closes on request; [Tools] add-ons and
// AUTOSTART start with the program's arguments from paths with blanks, and one that ended is
// collected without waiting for the next start; Freeze closes the file,
// waits for the playback program (commands from other processes are dropped meanwhile) and
// appends to the same file; the real playback program shows the frozen recording meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/dialogs/template_style.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/dialog_answers.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/started_window.h"
#include "common/control_block.h"
#include "platform/file.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using test::Answer;
using test::Answers;
using test::kLong;
using test::ReadText;
using test::RecordLines;
using test::RunningAcquisition;
using test::SlaveProbe;
using test::StartedWindow;
using test::StartsOf;
using ui::test::Click;
using ui::test::Type;

// The processes whose parent is `parent` and whose name is `name`, running or ended but not
// yet collected by their parent (a zombie).
std::size_t ChildrenNamed(std::int32_t parent, const std::string& name) {
  std::size_t found = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    // A process may end between the listing and this read, which then fails ("no such
    // process"): the stream takes the failure and the process counts as gone.
    std::ifstream in(entry.path().string() + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || stat.substr(open + 1, close - open - 1) != name) continue;
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    std::int32_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) ++found;
  }
  return found;
}

// The program's [Tools] INI file, in its instance's own configuration folder.
std::string IniOf(const RunningAcquisition& acq) {
  std::filesystem::create_directories(acq.configFolder());
  return acq.configFolder() + "ZODAROZ.INI";
}

class Companions : public ::testing::Test {
 protected:
  void SetUp() override {
    acq_.emplace(13, work_.path());
    ASSERT_TRUE(acq_->ready());
    // Room for minutes of scans: the parameter file's default size (64 KB) fills within seconds
    // at the instrument's rate, and a loaded machine may take that long between a Record and the
    // next command. A full file ends the recording: a mark asked for then has no recording to go
    // to, and a file that filled before a Freeze has no room left to append to, so it is not
    // reopened.
    acq_->setFileSize("20000");
  }
  void TearDown() override {
    // A toolbox outlives its program; one left by a failed test is closed.
    if (const ui::HWND toolbox = Toolbox()) {
      ui::PostMessage(toolbox, ui::WM_CLOSE, 0, 0);
      kx::testing::WaitUntil(kLong, [this] { return Toolbox() == 0; });
    }
    acq_.reset();
  }

  // The frame of the toolbox this test's program started, 0 when none is open.
  ui::HWND Toolbox() { return toolbox_.find(); }
  // Records a while and freezes the recording: the real playback program's window that shows it
  // and the file as it was frozen.
  void RecordAndFreeze(ui::HWND& playback, test::ReadDataFile& frozen) {
    acq_->command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
    acq_->waitWraps(1);
    acq_->command(kCmdFreeze);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (playback = acq_->playbackWindow()) != 0; })) << acq_->boxes();
    frozen = test::ReadDataFileAt(acq_->dataFile());
    ASSERT_TRUE(frozen.sound()) << ::testing::PrintToString(frozen.problems);
  }
  // Records on into the reopened file, closes it and reads it.
  void RecordOnAndClose(test::ReadDataFile& f) {
    acq_->command(kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
    acq_->waitWraps(1);
    acq_->close();
    f = test::ReadDataFileAt(acq_->dataFile());
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  }

  kxtest::TempFolder work_;
  std::optional<RunningAcquisition> acq_;
  SlaveProbe probe_;
  StartedWindow toolbox_{[this] { return acq_ ? acq_->pid() : 0; }, "ZezaDodFrame"};
};

TEST_F(Companions, SlaveCommandsRecordStopAndInsertCommentedMarks) {
  const std::string comment = Answer("EVTCMNTBOX", {Type(kEventCommentEdit, "typed in the box"), Click(ui::IDOK)});
  ASSERT_NO_FATAL_FAILURE(acq_->start(comment));
  // The start waited until the program was idle: one Record is taken.
  probe_.post(acq_->window(), kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  acq_->waitWraps(1);
  acq_->setDialogText("from the probe");
  probe_.post(acq_->window(), kCmdInsertCommentedMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->kveSize() >= 16; })) << "start entry, mark, reference";
  // The program drops what other processes send while it waits for the mark to be taken: the
  // next command goes once that wait has ended.
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  probe_.post(acq_->window(), kCmdInsertCommentedMark);  // no text: the comment dialog asks for it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->kveSize() >= 24; }));
  ASSERT_NO_FATAL_FAILURE(acq_->waitIdle());
  probe_.post(acq_->window(), kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq_->recording(); }));
  acq_->close();
  EXPECT_NE(ReadText(acq_->boxRecord()).find("DIALOG|EVTCMNTBOX"), std::string::npos);

  const test::ReadDataFile f = test::ReadDataFileAt(acq_->dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  std::vector<std::string> comments;
  for (const test::ReadMark& m : f.marks) {
    if (m.comment) comments.push_back(*m.comment);
    EXPECT_LT(m.scan, f.scans.size());
  }
  EXPECT_EQ(comments, (std::vector<std::string>{"from the probe", "typed in the box"}));
  acq_->exit();
}

// The toolbox ZEZADOD (found beside the program) starts with the program's library: it reads the
// program's window from the disk buffer through it as it starts, so a close request naming that
// window ends it.
TEST_F(Companions, TheToolboxStartsWithTheLibraryAndEndsOnRequest) {
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  const auto started = [this] { return Toolbox() != 0; };
  acq_->command(kCmdToolbar);  // on: the toolbox starts
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, started)) << acq_->boxes();
  acq_->command(kCmdToolbar);  // off: the toolbar's close command from the program's window closes it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return probe_.count(kCmdToolbarClose, acq_->window()) == 1; }));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [this] { return Toolbox() == 0; }));

  // A toolbox that ends by itself (closed from elsewhere) posts its end to the program: the option
  // is off again, so the next Toolbar command starts a new toolbox instead of closing one.
  acq_->command(kCmdToolbar);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, started));
  probe_.post(Toolbox(), kCmdToolbarClose, acq_->window());  // as another program would close it
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [this] { return Toolbox() == 0; }));
  acq_->command(kCmdToolbar);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, started));
  EXPECT_EQ(probe_.count(kCmdToolbarClose, acq_->window()), 1u) << "the program's only";
  acq_->exit();  // the closing program tells the toolbox
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [this] { return Toolbox() == 0; }));
}

TEST_F(Companions, AddOnsStartWithTheProgramsArgumentsFromPathsWithBlanks) {
  const std::string tools = acq_->instance().folder + "my tools/";
  RunningAcquisition::standIn(tools + "VIEWER");
  RunningAcquisition::standIn(tools + "LOGGER");
  const std::string ini = IniOf(*acq_);  // where the program finds it
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "TEXT1", "&Viewer", ini.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", ("\"" + tools + "VIEWER\" \"two words\" -v").c_str(), ini.c_str()));
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "AUTOSTART", (tools + "LOGGER").c_str(), ini.c_str()));
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "LOGGER").size() == 1; }));
  acq_->command(kCmdFirstAddOn + 1);
  acq_->command(kCmdFirstAddOn + 2);  // no F2: nothing
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "VIEWER").size() == 1; }));

  const auto viewer = StartsOf(acq_->standInRecord(), "VIEWER")[0];
  ASSERT_EQ(viewer.size(), 6u) << ::testing::PrintToString(viewer);
  EXPECT_EQ(viewer[1], "two words");
  EXPECT_EQ(viewer[2], "-v");
  EXPECT_EQ(viewer[3], "-D" + acq_->libraryName());
  EXPECT_EQ(viewer[4].rfind("-N", 0), 0u);
  EXPECT_EQ(viewer[4].find(' '), std::string::npos) << "blanks of the title become '_'";
  EXPECT_EQ(viewer[5].rfind("-I", 0), 0u);
  const auto logger = StartsOf(acq_->standInRecord(), "LOGGER")[0];
  ASSERT_EQ(logger.size(), 4u) << "an unquoted path with a blank is one program: " << ::testing::PrintToString(logger);
  EXPECT_EQ(logger[1], "-D" + acq_->libraryName());
  EXPECT_EQ(RecordLines(acq_->standInRecord()).size(), 2u) << "add-on 2 without a command line started nothing";
  EXPECT_EQ(acq_->boxes(), "");
  acq_->exit();
}

// "-I" names the channel of the selected waveform, also after Channel Properties stepped on to
// the next channel (Next, then Cancel on that channel).
TEST_F(Companions, AnAddOnIsToldTheSelectedWaveformsChannel) {
  const std::string addOn = acq_->instance().folder + "VIEWER";
  RunningAcquisition::standIn(addOn);
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", addOn.c_str(), IniOf(*acq_).c_str()));
  ASSERT_NO_FATAL_FAILURE(acq_->start(Answers({Answer("PROPERTIESBOX", {Click(kNextButton)}),
                                               Answer("PROPERTIESBOX", {Click(ui::IDCANCEL)})})));
  const auto channelOfStart = [&](std::size_t n) -> std::string {
    if (!kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "VIEWER").size() == n; })) return "";
    return StartsOf(acq_->standInRecord(), "VIEWER")[n - 1].back();
  };
  acq_->command(kCmdFirstAddOn + 1);
  const std::string selected = channelOfStart(1);
  EXPECT_EQ(selected, "-I1") << "the first waveform, showing input 1, is selected";
  acq_->command(kCmdChannelProperties);
  acq_->command(kCmdFirstAddOn + 1);
  EXPECT_EQ(channelOfStart(2), selected) << "the channel Channel Properties stepped to";
  EXPECT_EQ(acq_->boxes(), "");
  acq_->exit();
}

// An add-on that ends at once is collected by the program's next display tick, not left as a
// zombie until another companion starts or the program ends.
TEST_F(Companions, AnAddOnThatEndedIsCollectedWithoutAnotherStart) {
  const std::string addOn = acq_->instance().folder + "ENDSATONCE";
  RunningAcquisition::standIn(addOn);
  const std::string ini = IniOf(*acq_);
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", addOn.c_str(), ini.c_str()));
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  acq_->command(kCmdFirstAddOn + 1);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return StartsOf(acq_->standInRecord(), "ENDSATONCE").size() == 1; }));
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return ChildrenNamed(acq_->pid(), "ENDSATONCE") == 0; }))
      << "the ended add-on stays a zombie of the program";
  acq_->exit();
}

// Freeze: the file is closed while the playback program shows it (commands from other processes
// are dropped meanwhile), then opened again, and Record appends to it.
TEST_F(Companions, FreezeClosesTheFileWaitsForPlaybackAndAppends) {
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  // The real playback program shows the frozen recording.
  ui::HWND playback = 0;
  test::ReadDataFile frozen;
  ASSERT_NO_FATAL_FAILURE(RecordAndFreeze(playback, frozen));
  EXPECT_FALSE(frozen.unfinished()) << "the playback program reads a finished file";
  ASSERT_GT(frozen.scans.size(), 0u);
  EXPECT_TRUE(recordingPathText(acq_->cb()).empty());

  // The commented mark with a text runs at once while the program waits and takes the text from
  // the slot. (A command without a text is dropped while a dialog or wait is open, and one with a
  // text runs at once: the main window's tests; a Record posted here could meet the text.)
  acq_->setDialogText("during the wait");
  probe_.post(acq_->window(), kCmdInsertCommentedMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->dialogText().empty(); }));
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()) == acq_->dataFile(); }))
      << "reopened for append once the playback program ended; playback window still up: "
      << (acq_->playbackWindow() != 0) << ", boxes: \"" << acq_->boxes() << "\", path in the block: \""
      << recordingPathText(acq_->cb()) << "\"";
  EXPECT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->playbackWindow() == 0; }));

  test::ReadDataFile f;
  ASSERT_NO_FATAL_FAILURE(RecordOnAndClose(f));
  EXPECT_GT(f.scans.size(), frozen.scans.size());
  EXPECT_EQ(std::vector<std::vector<std::int16_t>>(f.scans.begin(), f.scans.begin() + static_cast<std::ptrdiff_t>(frozen.scans.size())),
            frozen.scans)
      << "the frozen samples stay as they were";
  std::size_t starts = 0;
  for (const test::ReadMark& m : f.marks) starts += m.stamp ? 1 : 0;
  EXPECT_EQ(starts, 2u) << "one start entry before and one after Freeze";
  EXPECT_EQ(acq_->boxes(), "") << "no message from either program";
  acq_->exit();
}

// What the user enters in the playback program during Freeze and saves there (a fixed
// calibration with its unit, a channel annotation) is what the acquisition program records on
// with when it appends: the closed file holds it, beside the scans recorded before and after.
TEST_F(Companions, WhatThePlaybackSavedDuringFreezeIsKeptByTheAppend) {
  // The playback program's commands and its dialogs' fields (its own ids).
  constexpr ui::UINT kPlaybackSave = 102, kPlaybackFixedCalibration = 204, kPlaybackUserAnnotation = 210;
  constexpr int kFixedHigh = 2104, kFixedLow = 2109, kFixedTag = 2110, kAnnotationEdit = 4601;
  constexpr double kSlope = 20.0 / 16384;  // +full scale reads 10, -full scale -10
  ASSERT_NO_FATAL_FAILURE(acq_->start(Answers(
      {Answer("FIXEDCALBOX", {Type(kFixedHigh, "10"), Type(kFixedLow, "-10"), Type(kFixedTag, "bar"), Click(ui::IDOK)}),
       Answer("USERANNOBOX", {Type(kAnnotationEdit, "probe B"), Click(ui::IDOK)})})));
  ui::HWND playback = 0;
  test::ReadDataFile frozen;
  ASSERT_NO_FATAL_FAILURE(RecordAndFreeze(playback, frozen));
  ASSERT_GE(frozen.channels, 1u);

  // In the playback program: strip 1 (the first record's channel) selected, calibrated,
  // annotated and saved.
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CHAR, '1', 0));
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_COMMAND, kPlaybackFixedCalibration, 0));
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_COMMAND, kPlaybackUserAnnotation, 0));
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_COMMAND, kPlaybackSave, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    const test::ReadDataFile saved = test::ReadDataFileAt(acq_->dataFile());
    return saved.sound() && !saved.recordSlopes.empty() && saved.recordSlopes[0] == kSlope &&
           !saved.annotations.empty() && saved.annotations[0] == "probe B";
  })) << "the playback program saved what was entered; " << acq_->boxes();
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()) == acq_->dataFile(); }))
      << "reopened for append once the playback program ended";

  test::ReadDataFile f;
  ASSERT_NO_FATAL_FAILURE(RecordOnAndClose(f));
  EXPECT_GT(f.scans.size(), frozen.scans.size()) << "recorded on after the append";
  ASSERT_EQ(f.channels, frozen.channels);
  EXPECT_EQ(f.recordSlopes[0], kSlope);
  EXPECT_EQ(f.recordIntercepts[0], 0.0);
  EXPECT_EQ(f.unitTags[0], "bar ");
  ASSERT_FALSE(f.annotations.empty());
  EXPECT_EQ(f.annotations[0], "probe B");
  for (unsigned i = 1; i < f.channels; ++i) {
    EXPECT_EQ(f.recordSlopes[i], frozen.recordSlopes[i]) << "record " << i;
    EXPECT_EQ(f.unitTags[i], frozen.unitTags[i]) << "record " << i;
  }
  acq_->exit();
}

// Restoring the minimized window does not end the wait for the playback program: the file stays
// closed (the playback program may still read it) until the playback program ends.
TEST_F(Companions, FreezeWaitLastsUntilThePlaybackProgramEnds) {
  ASSERT_NO_FATAL_FAILURE(acq_->start());
  acq_->command(kCmdRecord);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->storing(); }));
  acq_->command(kCmdFreeze);
  ui::HWND playback = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (playback = acq_->playbackWindow()) != 0; }));
  ASSERT_TRUE(ui::PostMessage(acq_->window(), ui::WM_SYSCOMMAND, ui::SC_RESTORE, 0));
  // A commented mark from another process after the restore: once its text is taken, the restore
  // has been handled too.
  acq_->setDialogText("after the restore");
  probe_.post(acq_->window(), kCmdInsertCommentedMark);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq_->dialogText().empty(); }));
  EXPECT_TRUE(recordingPathText(acq_->cb()).empty()) << "still waiting for the playback program";
  EXPECT_FALSE(test::ReadDataFileAt(acq_->dataFile()).unfinished()) << "the file stays closed";
  ASSERT_TRUE(ui::PostMessage(playback, ui::WM_CLOSE, 0, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return recordingPathText(acq_->cb()) == acq_->dataFile(); }))
      << "reopened once the playback program ended";
  acq_->close();
  EXPECT_TRUE(test::ReadDataFileAt(acq_->dataFile()).sound());
  acq_->exit();
}

}  // namespace
}  // namespace kx::acq
