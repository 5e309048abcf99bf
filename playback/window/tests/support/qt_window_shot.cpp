// The playback window's picture under the Qt host.
#include "playback/window/tests/support/qt_window_shot.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "playback/window/program/program_entry.h"
#include "ui/qt/qt_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"

namespace kx::pb::test {

// The starting folder is kept before the switch, because the destructor returns to it.
QtWindowShot::QtWindowShot() : home_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(work_.path());
  std::vector<char> block(1024, 0);
  std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
}

// The body runs before the members are destroyed, so the process has already left the temporary
// folder when work_ goes.
QtWindowShot::~QtWindowShot() { std::filesystem::current_path(home_); }

WindowShot QtWindowShot::Run(const std::vector<std::string>& arguments, const ProgramEdition& edition,
                             const std::function<bool(PlaybackProgram&)>& ready) {
  ui::QtHost host;
  WindowShot shot;
  shot.png = work_ / "window.png";
  // Each idle turn returns early until a file is open, the main window exists, no modal window is
  // up and the fill has ended. The close is posted even if saving failed, so the run still ends,
  // with saved left false.
  host.setIdleHook([&](ui::HWND modal) {
    PlaybackProgram& p = Playback();
    if (modal != 0 || shot.saved || !p.fileOpen || p.mainWindow == 0 || p.continuousFill) return;
    if (ready && !ready(p)) return;
    shot.saved = host.saveWindowPng(p.mainWindow, shot.png);
    Playback().closeQuestion = [](ui::HWND) { return true; };  // no save question offscreen
    ui::PostMessage(p.mainWindow, ui::WM_CLOSE, 0, 0);
  });
  shot.exitCode = RunPlaybackProgram(arguments, ui::SW_SHOWNORMAL, edition);
  // The hook refers to locals of this call, so it is dropped once the program has returned.
  host.setIdleHook({});
  ui::ClearStrings();
  if (const char* keep = std::getenv("KX_KEEP_PNG"); keep && *keep && shot.saved)
    std::filesystem::copy_file(shot.png, keep, std::filesystem::copy_options::overwrite_existing);
  return shot;
}

}  // namespace kx::pb::test
