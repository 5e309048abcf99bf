// What follows a full file by the preferences: the file closed (its name advanced), the next
// file opened or recorded, or the program ended; the reports, beeps and messages that go with it.
#include "acquisition/recording/file_full.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/ids/command_ids.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/status_rig.h"
#include "acquisition/view/status_panel.h"
#include "common/parameter_block.h"
#include "platform/ticks.h"
#include "ui/bus/message_bus.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/sound.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// A top-level window of this process that keeps what it is sent: the commands, WM_CLOSE, its
// destruction, and the broadcasts KivrelSlave and KivrelFull (a broadcast reaches the sender's
// own windows too).
struct SeenByWindow {
  ui::HWND listener = 0;  // the window whose broadcasts count (the main window may go)
  std::vector<ui::UINT> commands;
  bool closeAsked = false, destroyed = false;
  std::vector<ui::WPARAM> slaveCommands;
  std::vector<std::pair<ui::WPARAM, ui::LPARAM>> fulls;
};

SeenByWindow& Seen() {
  static SeenByWindow seen;
  return seen;
}

ui::LRESULT MainStandIn(ui::HWND w, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam) {
  SeenByWindow& seen = Seen();
  if (msg == ui::WM_COMMAND) seen.commands.push_back(static_cast<ui::UINT>(wParam));
  if (msg == ui::WM_CLOSE) {
    seen.closeAsked = true;
    return 0;
  }
  if (msg == ui::WM_DESTROY && w != seen.listener) seen.destroyed = true;
  if (w == seen.listener && msg == ui::RegisterWindowMessage("KivrelSlave")) seen.slaveCommands.push_back(wParam);
  if (w == seen.listener && msg == ui::RegisterWindowMessage("KivrelFull")) seen.fulls.emplace_back(wParam, lParam);
  return ui::DefWindowProc(w, msg, wParam, lParam);
}

// The stand-in main window's class, registered once.
bool StandInRegistered() {
  static const bool registered = [] {
    ui::WNDCLASS wc;
    wc.lpszClassName = "FullMainStandIn";
    wc.lpfnWndProc = &MainStandIn;
    return ui::RegisterClass(wc) != 0;
  }();
  return registered;
}

// A case's stand-in main window and the listener of its full reports, with what they saw cleared.
void OpenStandInWindows(ProgramState& s) {
  Seen() = {};
  Seen().listener = ui::CreateWindowEx(0, "FullMainStandIn", "listener", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
  s.mainWindow = ui::CreateWindowEx(0, "FullMainStandIn", "main", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
  s.fullMessage = ui::RegisterWindowMessage("KivrelFull");
}

// Ends a case's stand-in windows (the main window may have gone already).
void CloseStandInWindows(const ProgramState& s) {
  if (!Seen().destroyed) ui::DestroyWindow(s.mainWindow);
  ui::DestroyWindow(Seen().listener);
}

// The asterisk beeps (a warning box beeps its own way).
int AsteriskBeeps() {
  int n = 0;
  for (const ui::SoundRecord& r : ui::RecordedSounds()) {
    n += r.kind == ui::SoundRecord::Kind::MessageBeep && r.type == ui::MB_ICONASTERISK;
  }
  return n;
}

// Runs this thread's messages until the stand-in has `n` KivrelFull reports (at most 10 s): the
// broadcasts that came before them have arrived too.
void PumpUntilFullReports(std::size_t n) {
  const std::uint64_t start = plat::GetTickCount64();
  while (Seen().fulls.size() < n && plat::GetTickCount64() - start < 10000) {
    ui::MSG m;
    while (ui::PeekMessage(&m, 0, 0, 0, ui::PM_REMOVE)) ui::DispatchMessage(&m);
    plat::Sleep(1);
  }
}

// A recording of the rig's channels open in `path`, as Record leaves it (10100 bytes of limit).
void OpenRecording(test::StatusRig& rig, const std::string& path) {
  ProgramState& s = rig.s;
  RecordingEnvironment env;
  env.warn = [](StringId, const std::string&) {};
  env.askYesNo = [](StringId, const std::string&) { return true; };
  env.now = [] { return 1u; };
  s.recording.file = std::make_unique<RecordingFile>();
  ASSERT_EQ(s.recording.file->create(path, BuildFileHeader(s), RecordedAnnotations(s), env), 0);
  ASSERT_TRUE(ChooseDataFile(s, path));
  rig.openFile(0);
  s.writerMutexHeld = true;  // no disk writer here
}

// What follows a full file by the preferences: the commands the main window is sent, WM_CLOSE
// or the window's end, the Stop broadcast, the beeps of the first full report, the disk error's
// message, KivrelFull with the gap count and the file limit, and the file: closed with its name
// advanced (no longer the chosen file), or the next one marked to be taken without the dialog.
TEST(FileFullPreferences, DecideWhatFollows) {
  enum Option : unsigned { exitOnFull = 1, broadcast = 2, beep = 4, dashA = 8, dashS = 16, openNew = 32, recordNext = 64 };
  struct Case {
    const char* name;
    unsigned options;
    std::uint16_t writerResult;
    std::vector<ui::UINT> commands;
    bool closeAsked, destroyed, stopBroadcast;
    int beeps;
    std::string box;  // the message shown, "" = none
    bool closed;      // else it stays open (and chosen) for Close or the exit
    bool pending;     // the next file is taken without the dialog
  };
  const std::vector<Case> cases = {
      {"no preference: the file is closed", 0, 0, {}, false, false, false, 0, "", true, false},
      {"beep on file full, once for the file", beep | exitOnFull, 0, {103}, true, false, false, 4, "", false, false},
      {"broadcast: Stop goes to the others", broadcast, 0, {}, false, false, true, 0, "", true, false},
      {"exit on full", exitOnFull, 0, {103}, true, false, false, 0, "", false, false},
      {"exit on full with broadcast: no Stop broadcast", exitOnFull | broadcast, 0, {103}, true, false, false, 0, "",
       false, false},
      {"open new file: Open offers the next name", openNew, 0, {101}, false, false, false, 0, "", true, false},
      {"record next file: Open takes the next name", openNew | recordNext, 0, {101}, false, false, false, 0, "", true,
       true},
      {"record next file alone: Open takes the other name", recordNext, 0, {101}, false, false, false, 0, "", true,
       true},
      {"started with -A: the program ends", dashA, 0, {}, true, false, false, 0, "", false, false},
      {"-A with record next: it goes on", dashA | recordNext | openNew, 0, {101}, false, false, false, 0, "", true,
       true},
      {"-A -S: the exit question closes the file and the window goes", dashA | dashS, 0, {}, false, true, false, 0,
       "", true, false},
      {"a disk writer that is not ready", 0, 0x02FF, {}, false, false, false, 0,
       "Recording ended with \"Not ready\". Correct error, then select OK.", true, false},
      {"access denied", 0, 0x0005, {}, false, false, false, 0,
       "Recording ended with \"Access denied\". Correct error, then select OK.", true, false},
  };
  ASSERT_TRUE(StandInRegistered());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx_full_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    ui::ClearRecordedSounds();
    OpenStandInWindows(s);
    s.slaveMessage = ui::RegisterWindowMessage("KivrelSlave");
    s.settings.acquisitionFlags = static_cast<std::uint16_t>(((c.options & exitOnFull) ? AcquisitionFlag::exitOnFull : 0) |
                                                             ((c.options & broadcast) ? AcquisitionFlag::broadcastSync : 0));
    s.settings.switches.beepOnFileFull = c.options & beep;
    s.settings.switches.openNewFileOnFull = c.options & openNew;
    s.settings.switches.recordNextFileOnFull = c.options & recordNext;
    s.data.recordAtStart = c.options & dashA;
    s.data.slaveMode = c.options & dashS;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_NO_FATAL_FAILURE(OpenRecording(rig, (dir / "RUN1.KVR").string()));
    rig.cb().gapCount = 5;
    rig.cb().diskWriterResult = c.writerResult;

    HandleFileFull(s, c.writerResult);
    PumpUntilFullReports(1);
    const SeenByWindow& seen = Seen();
    ASSERT_EQ(seen.fulls.size(), 1u);
    EXPECT_EQ(seen.fulls[0], (std::pair<ui::WPARAM, ui::LPARAM>{5, 10100}));
    EXPECT_EQ(seen.commands, c.commands);
    EXPECT_EQ(seen.closeAsked, c.closeAsked);
    EXPECT_EQ(seen.destroyed, c.destroyed);
    EXPECT_EQ(seen.slaveCommands, c.stopBroadcast ? std::vector<ui::WPARAM>{kCmdStop} : std::vector<ui::WPARAM>{});
    EXPECT_EQ(AsteriskBeeps(), c.beeps);
    const std::vector<std::string> texts = rig.rig.texts();
    EXPECT_EQ(texts.empty() ? "" : texts.front(), c.box);
    EXPECT_EQ(s.recording.state, c.closed ? 0 : 1);
    EXPECT_EQ(s.recording.fileChosen, !c.closed);
    // Counting up and alternating both make RUN2 of RUN1.
    EXPECT_EQ(std::filesystem::path(s.recording.dataFileName).filename().string(), c.closed ? "RUN2.KVR" : "RUN1.KVR");
    EXPECT_EQ(s.recording.nextFilePending, c.pending);
    EXPECT_TRUE(s.status.fileFullShown);
    if (c.closed && !c.destroyed) {
      // Once the next file is chosen the status no longer reports the full one.
      EXPECT_EQ(RecordStateText(s), "FILE FULL");
      ASSERT_TRUE(ChooseDataFile(s, (dir / "NEXT.KVR").string()));
      EXPECT_EQ(RecordStateText(s), "SET-UP   ") << "a file chosen, none open";
    }
    if (c.options & beep) {
      HandleFileFull(s, 0);  // reported again for the same file: no second round of beeps
      PumpUntilFullReports(2);
      EXPECT_EQ(AsteriskBeeps(), c.beeps);
    }
    CloseStandInWindows(s);
    s.recording.file.reset();
  }
  std::filesystem::remove_all(dir);
}

// Close while storing into a file that the server filled after the program last looked: the
// stop before the close finds the file full, and the full file's handling runs inside the close.
// The close under way finishes the file once (its name advances once) and what the preferences
// say follows it: the next file's Open, or under "-A -S" the window's close with its exit
// question; nothing takes the close under way for a failed one, which would leave the file
// unfinished with its side files.
TEST(FileFullPreferences, AFileFilledJustBeforeCloseIsClosedOnceAndWhatFollowsComesAfter) {
  enum Option : unsigned { openNew = 1, recordNext = 2, dashAS = 4 };
  struct Case {
    const char* name;
    unsigned options;
    std::vector<ui::UINT> commands;
    bool pending;  // the next file is taken without the dialog
    bool closeAsked;
  };
  const Case cases[] = {
      {"no preference: closed", 0, {}, false, false},
      {"open new file: Open follows the close", openNew, {kCmdOpen}, false, false},
      {"record next file: Open takes the next name", openNew | recordNext, {kCmdOpen}, true, false},
      {"-A -S: the window's close comes after the close", dashAS, {}, false, true},
  };
  ASSERT_TRUE(StandInRegistered());
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx_closefull_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    OpenStandInWindows(s);
    s.settings.switches.openNewFileOnFull = c.options & openNew;
    s.settings.switches.recordNextFileOnFull = c.options & recordNext;
    s.data.recordAtStart = s.data.slaveMode = (c.options & dashAS) != 0;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_NO_FATAL_FAILURE(OpenRecording(rig, (dir / "RUN1.KVR").string()));
    s.recording.freeBytes = 400;  // what the program saw at its last look
    s.scanStarted = true;
    atomicControlFlags(rig.cb()).store(ControlFlag::RECORDING);
    rig.cb().fileBytesLeft = 0;  // filled since

    EXPECT_EQ(CloseRecording(s), CloseResult::closed);
    PumpUntilFullReports(1);
    EXPECT_EQ(Seen().fulls.size(), 1u) << "reported full once";
    EXPECT_EQ(s.recording.state, 0);
    EXPECT_FALSE(s.recording.file);
    EXPECT_EQ(std::filesystem::path(s.recording.dataFileName).filename().string(), "RUN2.KVR") << "the name advanced once";
    EXPECT_TRUE(std::filesystem::exists(dir / "RUN1.KVR"));
    EXPECT_FALSE(std::filesystem::exists(dir / "RUN1.KVN")) << "closed: the side files are gone";
    EXPECT_EQ(Seen().commands, c.commands);
    EXPECT_EQ(s.recording.nextFilePending, c.pending);
    EXPECT_EQ(Seen().closeAsked, c.closeAsked);
    EXPECT_FALSE(Seen().destroyed) << "the window stays until its own close";
    EXPECT_EQ(rig.rig.texts(), std::vector<std::string>{}) << "no message: nothing failed";
    CloseStandInWindows(s);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kx::acq
