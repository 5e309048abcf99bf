// The message loop with an update interval of 0: it polls and runs a display step on every idle
// turn while an acquisition is open, unless live drawing is paused while no data file is named
// (then it waits for each message). The name that counts is the data file's name as the program
// holds it now (chosen with Open, or the next one after a close), not the command line's.
#include "acquisition/window/program_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "acquisition/tests/support/program_rig.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

int g_idleSteps = 0;

TEST(ProgramLoop, PollsWithAPausedDisplayOnlyWhileADataFileIsNamed) {
  test::MessageRig rig;
  ui::WNDCLASS wc;
  wc.lpszClassName = "ProgramLoopMain";
  wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) -> ui::LRESULT {
    if (m == ui::WM_USER) {  // the display step of an idle turn
      ++g_idleSteps;
      ui::PostQuitMessage(0);
      return 0;
    }
    return ui::DefWindowProc(w, m, wp, lp);
  };
  ui::UnregisterClass(wc.lpszClassName);
  ASSERT_NE(ui::RegisterClass(wc), 0);
  struct Case {
    const char* name;
    bool paused;
    std::string dataFileName, commandLineName;
    bool polls;
  };
  const Case cases[] = {
      {"drawing", false, "", "", true},
      {"paused, a file chosen with Open", true, "/data/RUN1.KVR", "", true},
      {"paused, no file named now (the command line's was closed)", true, "", "/data/RUN1.KVR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramState s;
    s.settings.updateInterval = 0;
    s.acquisitionOpen = true;
    s.graphicsPaused = c.paused;
    s.recording.dataFileName = c.dataFileName;
    s.data.dataFile = c.commandLineName;
    const ui::HWND window = ui::CreateWindowEx(0, "ProgramLoopMain", "main", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
    ASSERT_NE(window, 0u);
    // A loop that waits for messages ends with this timer's quit; a polling one at its first step.
    ui::SetTimer(window, 1, 100, [](ui::HWND, ui::UINT, std::uintptr_t, ui::DWORD) { ui::PostQuitMessage(0); });
    g_idleSteps = 0;
    RunProgramLoop(s, window, 0);
    EXPECT_EQ(g_idleSteps > 0, c.polls);
    ui::KillTimer(window, 1);
    ui::DestroyWindow(window);
  }
}

}  // namespace
}  // namespace kx::acq
