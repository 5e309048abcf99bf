// The companion commands and the remaining commands of the table, in the test process: the
// add-ons' argument vectors (no shell, paths with blanks kept whole), programs that cannot be
// started (warning 121 with the name), the [Tools] keys, the add-ons' web page setting, the remote
// modes with their menu checks and Insert Mark, Copy of a window area as a DIB on the clipboard,
// and User Annotation written into the open recording's .KVU.
#include "acquisition/commands/companion_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/commands/companion_programs.h"
#include "acquisition/commands/window_copy.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/data_file/recording_file.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/program/command_table.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/tests/support/calibration_rig.h"
#include "acquisition/view/program_scaling.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "platform/settings.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/draw/dib.h"
#include "ui/window/clipboard.h"
#include "ui/window/menu.h"
#include "ui/window/shell_open.h"
#include "ui/window/window_surface.h"

namespace kx::acq {
namespace {

using ui::test::Script;
using ui::test::Type;

TEST(CompanionPrograms, AddOnArgumentsAreWordsOfTheKeyAndTheProgramsOwn) {
  struct Case {
    const char* what;
    std::string commandLine, library, title;
    int channel;
    std::vector<std::string> arguments;
    std::string installed = "";  // the one program that exists
  };
  const Case cases[] = {
      {"plain words", "VIEWER.EXE -x", "KX105NT.DLL", "KX-105 Acquisition COM5", 3,
       {"VIEWER.EXE", "-x", "-DKX105NT.DLL", "-NAcquisition_COM5", "-I3"}},
      {"quoted paths with blanks stay whole", "\"/opt/my tools/viewer\" \"two words\"",
       "/run/kx/copy dir/KX107NT.so", "KX-107 Acquisition", -1,
       {"/opt/my tools/viewer", "two words", "-D/run/kx/copy dir/KX107NT.so", "-NAcquisition", "-I-1"}},
      {"shell characters are plain text", "tool; rm -rf $HOME", "KX105NT.DLL", "KX-105", 1,
       {"tool;", "rm", "-rf", "$HOME", "-DKX105NT.DLL", "-N", "-I1"}},
      {"an empty key starts nothing", "   ", "KX105NT.DLL", "KX-105 Acquisition", 1, {}},
      {"an unquoted path with blanks is found as the program", "/opt/my tools/viewer -x", "KX105NT.DLL", "KX-105", 2,
       {"/opt/my tools/viewer", "-x", "-DKX105NT.DLL", "-N", "-I2"}, "/opt/my tools/viewer"},
      {"the shortest program wins", "/opt/my tools/viewer -x", "KX105NT.DLL", "KX-105", 2,
       {"/opt/my", "tools/viewer", "-x", "-DKX105NT.DLL", "-N", "-I2"}, "/opt/my"},
      {"a whole line that is a path", "  /opt/my tools/viewer", "KX105NT.DLL", "KX-105", 2,
       {"/opt/my tools/viewer", "-DKX105NT.DLL", "-N", "-I2"}, "/opt/my tools/viewer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto installed = [&](const std::string& name) { return name == c.installed; };
    EXPECT_EQ(AddOnArguments(c.commandLine, c.library, TitleTail(c.title), c.channel, installed), c.arguments);
  }
}

class CompanionCommands : public ::testing::Test, public test::CalibrationRig {
 protected:
  CompanionCommands() : CalibrationRig(2) {
    remember("KX_CONFIG_DIR", config_.path());
    remember("KX_SYSTEM_DIR", system_.path());
    s.menu = ui::CreateMenu();
    for (ui::UINT id : {kCmdInsertMark, kCmdToolbar, kCmdRemoteEventsPlus, kCmdRemoteEventsMinus, kCmdRemoteStorage1,
                        kCmdRemoteStorage0}) {
      ui::AppendMenu(s.menu, ui::MF_STRING, id, "item");
    }
    s.libraryPath = "KX105NT.DLL";
    // Four strips showing channels 0 to 3, the third selected.
    s.header.screenFormat = 1;
    s.header.slotsAndGrid = 1;
    s.header.stripCount = 4;
    for (std::uint8_t k = 0; k < 4; ++k) s.header.waveformChannels[k] = k;
    FocusWaveform(s, 2);
  }
  ~CompanionCommands() override {
    ui::DestroyMenu(s.menu);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1); else ::unsetenv(name.c_str());
    }
  }
  void remember(const std::string& name, const std::string& value) {
    const char* before = std::getenv(name.c_str());
    saved_.emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  bool checked(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0; }
  bool grayed(ui::UINT id) const { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_GRAYED) != 0; }

  kxtest::TempFolder config_, system_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The add-ons are not installed here: each start is reported with the name the command line
// gives and the error code of a missing file (2); a [Tools] item without its key starts nothing.
// The playback program is built beside the program: Browse and Freeze without a file start it
// (its Open dialog, cancelled, ends it).
TEST_F(CompanionCommands, AProgramThatCannotStartIsReportedWithItsName) {
  ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F3", "NOSUCHTOOL -x", "ZODAROZ.INI"));
  remember("KX_UI_HOST", "script");  // the playback program's dialogs are answered Cancel
  struct Case {
    ui::UINT command;
    std::vector<std::string> boxes;
    std::size_t starts;  // programs the command starts
  };
  const Case cases[] = {
      {kCmdBrowse, {}, 1},
      {kCmdFreeze, {}, 1},  // no file open: as Browse
      {kCmdFirstAddOn + 3, {"Cannot execute NOSUCHTOOL.EXE, WinExec returned 2."}, 0},
      {kCmdFirstAddOn + 4, {}, 0},
  };
  // The programs each command started: those new in the companion list after it (a start first
  // forgets companions that have ended, and a cancelled playback program may end at once).
  std::vector<plat::ProcessRef> started;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::vector<plat::ProcessRef> before = s.companions;
    EXPECT_TRUE(DispatchCommand(s, 0, c.command));
    EXPECT_EQ(newBoxes(), c.boxes);
    std::size_t starts = 0;
    for (const plat::ProcessRef& p : s.companions) {
      if (std::find(before.begin(), before.end(), p) != before.end()) continue;
      started.push_back(p);
      ++starts;
    }
    EXPECT_EQ(starts, c.starts);
  }
  ASSERT_EQ(started.size(), 2u) << "the playback program started twice";
  for (const plat::ProcessRef& playback : started) {
    EXPECT_EQ(plat::WaitForProcess(playback, 60000), plat::WAIT_OBJECT_0);
    EXPECT_EQ(plat::GetExitCodeProcess(playback), 0u);
  }
}

// The toolbox ZEZADOD is built beside the program: its command starts it and turns the option on.
TEST_F(CompanionCommands, TheToolboxStartsFromBesideTheProgram) {
  remember("KX_UI_HOST", "script");
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdToolbar));
  EXPECT_EQ(newBoxes(), std::vector<std::string>{});
  EXPECT_TRUE(s.toolbarOn);
  EXPECT_TRUE(checked(kCmdToolbar));
  ASSERT_EQ(s.companions.size(), 1u);
  kxtest::killAndReap(s.companions.front());  // it would outlive the test: no program ends it here
}

TEST_F(CompanionCommands, TheAddOnsWebPageIsASetting) {
  ui::ClearRecordedShellOpens();
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdAddOnWebPage));
  EXPECT_TRUE(ui::RecordedShellOpens().empty()) << "no address set: nothing is opened";
  plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, kAcquisitionSettingsKey, true)
      .setString(kAddOnPageValue, "https://example.invalid/add-ons");
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdAddOnWebPage));
  EXPECT_EQ(ui::RecordedShellOpens(), std::vector<std::string>{"https://example.invalid/add-ons"});
  ui::ClearRecordedShellOpens();
}

// Each row runs its commands from both modes off; the modes, the header bits, the checks and
// Insert Mark follow.
TEST_F(CompanionCommands, RemoteModesFollowTheirRulesInTheHeaderAndTheMenu) {
  struct Case {
    const char* what;
    bool exclusive;
    std::vector<ui::UINT> commands;
    RemoteModes modes;
    std::uint16_t bits;  // storageOptions 12-15
  };
  const Case cases[] = {
      {"events +", false, {kCmdRemoteEventsPlus}, {1, 0}, 0x1000},
      {"events -", false, {kCmdRemoteEventsMinus}, {2, 0}, 0x5000},
      {"events + twice is off", false, {kCmdRemoteEventsPlus, kCmdRemoteEventsPlus}, {0, 0}, 0},
      {"events + then -", false, {kCmdRemoteEventsPlus, kCmdRemoteEventsMinus}, {2, 0}, 0x5000},
      {"storage 0 beside events +", false, {kCmdRemoteEventsPlus, kCmdRemoteStorage0}, {1, 2}, 0xB000},
      {"storage 1 then events +, exclusive", true, {kCmdRemoteStorage1, kCmdRemoteEventsPlus}, {1, 0}, 0x1000},
      {"events - then storage 1, exclusive", true, {kCmdRemoteEventsMinus, kCmdRemoteStorage1}, {0, 1}, 0x2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    s.header.storageOptions = 0x0123;  // bits of others
    s.remoteModesExclusive = c.exclusive;
    for (ui::UINT command : c.commands) EXPECT_TRUE(DispatchCommand(s, 0, command));
    EXPECT_EQ(RemoteModesOf(s.header), c.modes);
    EXPECT_EQ(s.header.storageOptions, 0x0123 | c.bits);
    EXPECT_EQ(checked(kCmdRemoteEventsPlus), c.modes.events == 1);
    EXPECT_EQ(checked(kCmdRemoteEventsMinus), c.modes.events == 2);
    EXPECT_EQ(checked(kCmdRemoteStorage1), c.modes.storage == 1);
    EXPECT_EQ(checked(kCmdRemoteStorage0), c.modes.storage == 2);
    EXPECT_EQ(grayed(kCmdInsertMark), c.modes.events != 0 || c.modes.storage != 0);
  }
}

// The start and stop commands tell the device that a remote mode is on: a storage mode always,
// an event mode except on the letter-3 device (its events have their own input).
TEST_F(CompanionCommands, TheDeviceHearsOfARemoteModeByItsOwnBits) {
  struct Case {
    RemoteModes modes;
    bool letter3;
    bool on;
  };
  const Case cases[] = {{{0, 0}, false, false}, {{1, 0}, false, true}, {{2, 0}, false, true},
                        {{1, 0}, true, false},  {{0, 1}, true, true},  {{0, 2}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.modes.events << c.modes.storage << c.letter3);
    s.device.letters.groups.letter3Device = c.letter3;
    StoreRemoteModes(s.header, c.modes);
    EXPECT_EQ(RemoteModeOn(s), c.on);
  }
}

class WindowCopy : public ::testing::Test {
 protected:
  WindowCopy() {
    ui::WNDCLASS wc;
    wc.lpszClassName = "CopySource";
    wc.lpfnWndProc = ui::DefWindowProc;
    ui::UnregisterClass("CopySource");
    ui::RegisterClass(wc);
    window_ = ui::CreateWindow("CopySource", "copy", ui::WS_POPUP, 0, 0, 8, 6, 0, 0);
    ui::Surface* store = ui::GetWindowSurface(window_, true);
    for (int y = 0; y < store->height(); ++y) {
      for (int x = 0; x < store->width(); ++x) store->setPixel(x, y, static_cast<std::uint32_t>(0x102030 + x * 0x10 + y * 0x1000));
    }
  }
  ~WindowCopy() override { ui::DestroyWindow(window_); }
  std::optional<ui::Surface> clipboardPicture() {
    if (!ui::OpenClipboard(0)) return std::nullopt;
    const auto dib = ui::GetClipboardData(ui::CF_DIB);
    ui::CloseClipboard();
    if (!dib) return std::nullopt;
    const auto packed = ui::ReadDib(dib->bytes);
    return packed ? ui::SurfaceFromDib(*packed) : std::nullopt;
  }

  test::MessageRig rig;
  ui::HWND window_ = 0;
};

TEST_F(WindowCopy, TheAreaIsOnTheClipboardAsADib) {
  ASSERT_TRUE(CopyWindowArea(window_, ui::RECT{2, 1, 5, 3}));
  const auto picture = clipboardPicture();
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->width(), 3);
  ASSERT_EQ(picture->height(), 2);
  const ui::Surface* store = ui::GetWindowSurface(window_, false);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(picture->pixel(x, y) & 0xFFFFFF, store->pixel(x + 2, y + 1) & 0xFFFFFF) << x << "," << y;
  }
  // An area beyond the window is cut to it; one outside it copies nothing.
  ASSERT_TRUE(CopyWindowArea(window_, ui::RECT{6, 4, 40, 40}));
  EXPECT_EQ(clipboardPicture()->width(), store->width() - 6);
  EXPECT_FALSE(CopyWindowArea(window_, ui::RECT{20, 20, 30, 30}));
  EXPECT_EQ(rig.texts(), std::vector<std::string>{"Insufficient memory to copy bitmap this large to clipboard."});
}

TEST_F(WindowCopy, CopyWithTheSlaveOptionTakesTheWholeWindow) {
  ProgramState s;
  s.data.slaveMode = true;
  EXPECT_TRUE(DispatchCommand(s, window_, kCmdCopy));
  const auto picture = clipboardPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 8);
  EXPECT_EQ(picture->height(), 6);
}

// Without "-S" Copy takes the mouse selection, and copies nothing when there is none.
TEST_F(WindowCopy, CopyTakesTheMouseSelection) {
  ProgramState s;
  ASSERT_TRUE(ui::OpenClipboard(0));
  ui::EmptyClipboard();
  ui::CloseClipboard();
  EXPECT_TRUE(DispatchCommand(s, window_, kCmdCopy));
  EXPECT_FALSE(clipboardPicture());
  s.mouse.band.hasSelection = true;
  s.mouse.band.selectionShown = true;
  s.mouse.band.selection = {1, 2, 5, 5};
  EXPECT_TRUE(DispatchCommand(s, window_, kCmdCopy));
  const auto picture = clipboardPicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width(), 4);
  EXPECT_EQ(picture->height(), 3);
}

// User Annotation with a recording open: the new text goes into the recording's .KVU at once.
TEST_F(CompanionCommands, UserAnnotationIsWrittenIntoTheOpenRecording) {
  kxtest::TempFolder files;
  const std::string path = files / "RUN.KVR";
  RecordingEnvironment env;
  env.warn = [](StringId, const std::string&) {};
  env.askYesNo = [](StringId, const std::string&) { return true; };
  env.now = [] { return 1u; };
  s.parameterFile.annotations.resize(kChannelTableSize);
  s.recording.file = std::make_unique<RecordingFile>();
  ASSERT_EQ(s.recording.file->create(path, BuildFileHeader(s), RecordedAnnotations(s), env), 0);
  s.recording.state = 1;
  rig.host.scriptDialog(Script("USERANNOBOX", {Type(kAnnotationEdit, "pump inlet"), "OK"}));
  EXPECT_TRUE(DispatchCommand(s, 0, kCmdUserAnnotation));
  std::ifstream kvu(files / "RUN.KVU", std::ios::binary);
  const std::string block((std::istreambuf_iterator<char>(kvu)), std::istreambuf_iterator<char>());
  // One text per recorded channel, each ended by NUL: channel 3, the current one, is the third.
  EXPECT_EQ(block, std::string("\0\0pump inlet\0\0", 14));
  s.recording.file.reset();
}

// Freeze arriving while another recording command waits for the disk writer or the server runs
// after it, never in the middle of its wait.
TEST(FreezeWhileARecordingCommandWaits, RunsAfterIt) {
  ProgramState s;
  s.recording.state = 1;
  s.recording.busy = true;
  bool reviewed = false;
  FreezeRecording(s, [&](const std::string&) { return reviewed = true; });
  EXPECT_FALSE(reviewed);
  EXPECT_EQ(s.recording.deferred, std::vector<unsigned>{kCmdFreeze});
  EXPECT_EQ(s.recording.state, 1) << "the file stays open until it runs";
}

}  // namespace
}  // namespace kx::acq
