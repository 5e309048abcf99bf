// Calculate (105) and Export to Excel (115): the outside program gets the data file's path as one
// argument whatever it holds, a program that cannot start is reported, Calculate waits (with a
// way out) and opens the file again, Export to Excel does not wait.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/tests/support/child_process.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/outside_programs.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;

namespace fs = std::filesystem;

// A data file whose name holds a blank and a shell character.
constexpr char kDataName[] = "run 1;x.KVR";

// Binary mode keeps every byte, so line ends compare exactly. A file that cannot be opened gives
// an empty string rather than an error, so a missing log shows up as a failed comparison in the
// test.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test starts with the data file open in the window and with the configuration folder set to
// the working directory, where SetTool writes its settings.
class OutsidePrograms : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    folder = fs::current_path().string();
    ::setenv("KX_CONFIG_DIR", folder.c_str(), 1);  // ZODAROZ.INI lives here
    WriteParameterFile();
    WriteFixture(kDataName, StepFixture());
    ASSERT_NE(Start({kDataName}), 0u);
    // Taken from the program instead of being built here, so the logs are compared with the very
    // spelling the program hands on; only the file name is checked against kDataName.
    dataPath = p().currentName;
    ASSERT_EQ(fs::path(dataPath).filename(), kDataName);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a log or hold path left set would reach the
    // programs started by later tests. Unsetting a name that was never set does nothing.
    for (const char* name : {"KX_CONFIG_DIR", "KX_RECKON_LOG", "KX_RECKON_HOLD", "KX_KIVRELXL2_LOG", "KX_KIVRELXL2_HOLD"})
      ::unsetenv(name);
    WindowRig::TearDown();
  }

  // A copy of the stand-in `program` of the program folder in a folder whose name holds a blank
  // and a semicolon, named as the tool key F<n> of ZODAROZ.INI.
  std::string InstallTool(unsigned n, const std::string& program) {
    const fs::path tools = fs::path(folder) / "my tools;1";
    fs::create_directories(tools);
    const fs::path copy = tools / program;
    // Without overwrite_existing the copy throws when an earlier run left the program in the
    // folder.
    fs::copy_file(plat::ProgramFolder() + program, copy, fs::copy_options::overwrite_existing);
    SetTool(n, copy.string());
    return copy.string();
  }
  // Each call rewrites the whole file, so only the last tool set is configured. SetTool(1, "X")
  // leaves F1=X under [BTools] and TEXT1=Tool under [Tools]. The temporary stream closes at the
  // end of the statement, so the text is on disk before a command reads it.
  void SetTool(unsigned n, const std::string& program) {
    std::ofstream("ZODAROZ.INI", std::ios::binary) << "[BTools]\r\nF" << n << "=" << program << "\r\n[Tools]\r\nTEXT"
                                                    << n << "=Tool\r\n";
  }

  std::string folder, dataPath;
};

TEST_F(OutsidePrograms, CalculateRunsTheProgramOnTheFileAsOneArgumentAndOpensItAgain) {
  const std::string log = folder + "/reckon.log";
  ::setenv("KX_RECKON_LOG", log.c_str(), 1);
  const std::string program = InstallTool(1, "RECKON");

  // Cancel has to be tried before the real run: once the program has written its log, the file's
  // absence could no longer show that nothing was started.
  host.scriptDialog(Script("SWFILEBOX", {"Cancel"}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdCalculate), 0);
  EXPECT_FALSE(fs::exists(log)) << "Cancel starts nothing";
  EXPECT_TRUE(p().fileOpen);

  host.scriptDialog(Script("SWFILEBOX", {Click(kNoSave)}));
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdCalculate), 1);
  // Exactly two lines are expected, the program's path and the data file's. A path split at the
  // blank in "run 1;x.KVR" would not match. The log is read without waiting for it because the
  // command returns only after the program has ended.
  EXPECT_EQ(ReadAll(log), program + "\n" + dataPath + "\n");
  EXPECT_TRUE(p().fileOpen);
  EXPECT_EQ(p().currentName, dataPath);
  EXPECT_FALSE(ui::IsIconic(window)) << "the window is back after the wait";
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(OutsidePrograms, CalculateOnAnOlderFileWithoutCalibrationFileOffersItsCalibration) {
  const struct {
    const char* what;
    bool calFile;
    bool noSaveOn;
  } cases[] = {{"without OLD.CAL", false, false}, {"with OLD.CAL", true, true}};
  // Written once for both cases; OLD.CAL is added only in the second pass, so the case without it
  // must stay first.
  WriteBytes("OLD.DAT", OlderHeaderBytes(3, {}, RampSamples(3, 100)));
  for (const auto& c : cases) {
    if (c.calFile) WriteBytes("OLD.CAL", std::string(336, '\0'));
    // Closes the set-up's file in the first pass and OLD.DAT in the second, so that each case
    // opens the file anew with or without its calibration file.
    CloseDataFile(p());
    ASSERT_EQ(OpenDataFile(p(), "OLD.DAT"), 0) << c.what << ": " << LastBox();
    host.scriptDialog(Script("SWFILEBOX", {"Cancel"}));
    EXPECT_EQ(DoMenuCommand(p(), window, kCmdCalculate), 0) << c.what;
    const ui::ShownDialog& shown = host.dialogs().back();
    EXPECT_EQ(shown.name, "SWFILEBOX") << c.what;
    EXPECT_EQ(shown.initial.at(kNoSave).enabled, c.noSaveOn) << c.what << ": leaving without a save";
    // This binds only in the case without OLD.CAL; with it, noSaveOn alone satisfies the
    // condition.
    EXPECT_TRUE(shown.initial.at(kSaveCalibration).enabled || c.noSaveOn) << c.what << ": the calibration is offered";
  }
}

TEST_F(OutsidePrograms, ExportToExcelStartsTheProgramWithoutWaiting) {
  const std::string log = folder + "/xl2.log";
  // The held program runs until this file exists, which makes the check that it is still alive
  // independent of timing.
  const std::string release = folder + "/release";
  ::setenv("KX_KIVRELXL2_LOG", log.c_str(), 1);
  ::setenv("KX_KIVRELXL2_HOLD", release.c_str(), 1);
  // Without a [BTools] program, the program folder's.
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdExportToExcel), 0);
  ASSERT_EQ(p().outsidePrograms.size(), 1u);
  const plat::ProcessRef started = p().outsidePrograms.front();
  EXPECT_TRUE(plat::IsProcessAlive(started)) << "the command returned while the program runs";
  ASSERT_TRUE(kxtest::waitForFile(log));
  // Must come before the unlimited wait below, which would otherwise never return.
  kxtest::writeFile(release);
  plat::WaitForProcess(started, plat::INFINITE);
  EXPECT_EQ(plat::GetExitCodeProcess(started), 0u) << "it was given the data file";
  EXPECT_EQ(ReadAll(log), plat::ProgramFolder() + "KivrelXL2.EXE\n" + dataPath + "\n");
  EXPECT_TRUE(p().fileOpen);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
}

TEST_F(OutsidePrograms, AProgramThatCannotStartIsReported) {
  const std::string missing = folder + "/no such;tool/RECKON.EXE";
  const struct {
    ui::UINT command;
    unsigned tool;
  } cases[] = {{kCmdCalculate, 1}, {kCmdExportToExcel, 2}};
  for (const auto& c : cases) {
    // Replaces the previous case's settings: F1 names the missing program for Calculate, then F2
    // for Export to Excel.
    SetTool(c.tool, missing);
    host.scriptDialog(Script("SWFILEBOX", {Click(kNoSave)}));
    // Boxes add up over the cases, so each one is checked for exactly one more than before.
    const std::size_t before = host.boxes().size();
    DoMenuCommand(p(), window, c.command);
    ASSERT_EQ(host.boxes().size(), before + 1) << c.command;
    EXPECT_EQ(LastBox(), "Cannot execute " + missing + ", WinExec returned 2.") << c.command;
    EXPECT_TRUE(p().fileOpen) << c.command << ": the file is open afterwards";
    EXPECT_FALSE(ui::IsIconic(window)) << c.command;
  }
}

TEST_F(OutsidePrograms, TheWaitEndsOnQuitWhileTheProgramRunsOn) {
  const std::string log = folder + "/reckon.log";
  const std::string release = folder + "/release";
  ::setenv("KX_RECKON_LOG", log.c_str(), 1);
  ::setenv("KX_RECKON_HOLD", release.c_str(), 1);
  // Posted before the wait begins, so the quit is already queued while the hold file keeps the
  // program running. The 3 is the exit code looked for again below.
  ui::PostQuitMessage(3);
  // Called directly rather than through the menu command, so no save dialog has to be answered.
  EXPECT_EQ(RunOutsideProgramAndWait(window, {plat::ProgramFolder() + "RECKON.EXE", dataPath}), 0);
  EXPECT_FALSE(ui::IsIconic(window)) << "the window is back";
  ui::MSG msg;
  // Stays false if no quit is queued. The loop also empties the queue of quits, so none is left
  // for the tear-down.
  bool quitAgain = false;
  while (ui::PeekMessage(&msg, 0, ui::WM_QUIT, ui::WM_QUIT, ui::PM_REMOVE)) quitAgain = msg.wParam == 3;
  EXPECT_TRUE(quitAgain) << "the quit is posted again for the main loop";
  // The wait was cut short, so the program may still be starting and its log has to be waited for.
  ASSERT_TRUE(kxtest::waitForFile(log)) << "the program was started";
  // Lets the held program finish instead of outliving the test.
  kxtest::writeFile(release);
}

}  // namespace
}  // namespace kx::pb::test
