// What follows a full file by the preferences, and the name of the file recorded after a full
// one: the next name that no existing file has, or none when every name the numbering gives is
// taken (an existing recording is never replaced).
#include "acquisition/status/file_full.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/tests/support/status_rig.h"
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

TEST(NextFileAfterFull, SkipsTakenNamesAndNeverReplacesOne) {
  struct Case {
    const char* name;
    bool openNew, recordNext;
    std::vector<std::string> existing;
    std::string full;
    std::string expected;  // "" = no free name
  };
  const std::vector<Case> cases = {
      {"counting, nothing taken", true, true, {"RUN1.KVR"}, "RUN1.KVR", "RUN2.KVR"},
      {"counting past taken names", true, true, {"RUN1.KVR", "RUN2.KVR", "RUN3.KVR"}, "RUN1.KVR", "RUN4.KVR"},
      {"counting through the carry", true, true, {"RUN09.KVR", "RUN10.KVR"}, "RUN09.KVR", "RUN11.KVR"},
      {"alternating, the other name free", false, true, {"RUNA.KVR"}, "RUNA.KVR", "RUNB.KVR"},
      {"alternating, both names taken", false, true, {"RUNA.KVR", "RUNB.KVR"}, "RUNA.KVR", ""},
      {"no digits to count", true, true, {"RUN.KVR"}, "RUN.KVR", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kx_next_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string& e : c.existing) std::ofstream(dir / e) << "x";
    FileNameNumbering numbering;
    numbering.openNewFileOnFull = c.openNew;
    numbering.recordNextFileOnFull = c.recordNext;
    const std::string next = FreeNextFileName((dir / c.full).string(), numbering);
    EXPECT_EQ(next, c.expected.empty() ? "" : (dir / c.expected).string());
    for (const std::string& e : c.existing) {
      std::ifstream in(dir / e);
      std::string text;
      in >> text;
      EXPECT_EQ(text, "x") << e << " was touched";
    }
    std::filesystem::remove_all(dir);
  }
}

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

// What follows a full file by the preferences (no file is left to close here): the commands the
// main window is sent, WM_CLOSE or the window's end, the Stop broadcast, the beeps of the first
// full report, the disk error's message, and KivrelFull with the gap count and the file limit.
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
    std::string nextName;
  };
  const std::vector<Case> cases = {
      {"no preference: the file is closed", 0, 0, {}, false, false, false, 0, "", ""},
      {"beep on file full", beep, 0, {}, false, false, false, 4, "", ""},
      {"broadcast: Stop goes to the others", broadcast, 0, {}, false, false, true, 0, "", ""},
      {"exit on full", exitOnFull, 0, {103}, true, false, false, 0, "", ""},
      {"exit on full with broadcast: no Stop broadcast", exitOnFull | broadcast, 0, {103}, true, false, false, 0, "", ""},
      {"open new file: the next name is opened", openNew, 0, {101}, false, false, false, 0, "", "RUN2.KVR"},
      {"record next file: recorded at once", openNew | recordNext, 0, {105}, false, false, false, 0, "", "RUN2.KVR"},
      {"started with -A: the program ends", dashA, 0, {}, true, false, false, 0, "", ""},
      {"-A with record next: it goes on", dashA | recordNext | openNew, 0, {105}, false, false, false, 0, "", "RUN2.KVR"},
      {"-A -S: the window goes", dashA | dashS, 0, {}, false, true, false, 0, "", ""},
      {"a disk writer that is not ready", 0, 0x02FF, {}, false, false, false, 0,
       "Recording ended with \"Not ready\". Correct error, then select OK.", ""},
      {"access denied", 0, 0x0005, {}, false, false, false, 0,
       "Recording ended with \"Access denied\". Correct error, then select OK.", ""},
  };
  static const bool registered = [] {
    ui::WNDCLASS wc;
    wc.lpszClassName = "FullMainStandIn";
    wc.lpfnWndProc = &MainStandIn;
    return ui::RegisterClass(wc) != 0;
  }();
  ASSERT_TRUE(registered);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kx_full_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    Seen() = {};
    ui::ClearRecordedSounds();
    Seen().listener = ui::CreateWindowEx(0, "FullMainStandIn", "listener", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
    s.mainWindow = ui::CreateWindowEx(0, "FullMainStandIn", "main", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
    s.slaveMessage = ui::RegisterWindowMessage("KivrelSlave");
    s.fullMessage = ui::RegisterWindowMessage("KivrelFull");
    s.settings.acquisitionFlags = static_cast<std::uint16_t>(((c.options & exitOnFull) ? AcquisitionFlag::exitOnFull : 0) |
                                                             ((c.options & broadcast) ? AcquisitionFlag::broadcastSync : 0));
    s.settings.switches.beepOnFileFull = c.options & beep;
    s.settings.switches.openNewFileOnFull = c.options & openNew;
    s.settings.switches.recordNextFileOnFull = c.options & recordNext;
    s.data.recordAtStart = c.options & dashA;
    s.data.slaveMode = c.options & dashS;
    rig.openFile(0);
    s.recording.dataFileName = (dir / "RUN1.KVR").string();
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
    EXPECT_EQ(seen.slaveCommands, c.stopBroadcast ? std::vector<ui::WPARAM>{106} : std::vector<ui::WPARAM>{});
    EXPECT_EQ(AsteriskBeeps(), c.beeps);
    const std::vector<std::string> texts = rig.rig.texts();
    EXPECT_EQ(texts.empty() ? "" : texts.front(), c.box);
    EXPECT_EQ(std::filesystem::path(s.recording.dataFileName).filename().string(),
              c.nextName.empty() ? "RUN1.KVR" : c.nextName);
    EXPECT_TRUE(s.status.fileFullShown);
    if (c.options & beep) {
      HandleFileFull(s, 0);  // reported again for the same file: no second round of beeps
      PumpUntilFullReports(2);
      EXPECT_EQ(AsteriskBeeps(), c.beeps);
    }
    if (!seen.destroyed) ui::DestroyWindow(s.mainWindow);
    ui::DestroyWindow(seen.listener);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kx::acq
