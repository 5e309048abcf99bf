// The follow chain and the end of the data under autoscroll.
#include "playback/window/search/follow_chain.h"

#include <algorithm>

#include "playback/display/display_layout.h"
#include "playback/display/display_view.h"
#include "playback/window/program/commands.h"
#include "playback/window/search/mark_commands.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/file/open_data_file.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/program/startup_files.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// The file left is opened again; when that fails too no file stays open.
void FallBack(PlaybackProgram& p, ui::HWND window) {
  p.followChain.attempt = -1;
  if (p.fileOpen) CloseDataFile(p);
  if (!p.previousName.empty() && OpenDataFile(p, p.previousName) == 0) {
    AfterOpen(p, window);
    RefreshTitleAndMenus(p);
  }
  ui::InvalidateRect(window, nullptr, true);
}

// Following a recording that still fits the screen, the view takes the compression the
// acquisition program stored in the header (offset 44) while the whole file needs less, so the
// recording grows across the screen at the rate it is shown there.
void ShowAtStoredCompression(PlaybackProgram& p, ui::HWND window) {
  PlaybackDisplay& d = p.display;
  const std::int32_t stored = p.file.field<std::int32_t>(44);
  if (!p.followMode || p.autoscroll <= 0 || stored <= 0 || !FileFitsScreen(d.layout)) return;
  if (CountScreens(d.layout) >= stored || (d.layout.K == stored && d.layout.E == 1)) return;
  SetViewCompression(p, window, stored, 1);
}

// The data-byte count a look at the end of a recording still being written leaves for the chain.
// An ordinary recording holds 1 there until it is closed (the acquisition program's mark of an
// open recording); the reader takes its stored data bytes rounded down to whole words, so that
// mark counts 0: a recording seen while it was written leads on to the next one once it is
// finished. A packed file keeps its count as it stands.
int ChainCount(const OpenFileState& f) {
  const std::uint32_t count = f.dataBytes();
  return static_cast<int>(f.isPacked() ? count : count & ~1u);
}

}  // namespace

void AutoscrollAtEnd(PlaybackProgram& p, ui::HWND window) {
  if (p.autoscroll == 0) return;
  if (p.edition->FollowsAtEnd(p.file)) {
    p.chainFlag = ChainCount(p.file);
    ShowAtStoredCompression(p, window);
    RefreshViewAtEnd(p, window);
    return;
  }
  if (!p.followMode || p.chainFlag != 0 || p.autoscroll < 0) {
    StopAutoscroll(p, window);
    return;
  }
  StartFollowChain(p, window);
}

void StartFollowChain(PlaybackProgram& p, ui::HWND window) {
  StopAutoscroll(p, window);
  // What the user set on this recording that a save keeps (calibration, channel scales, strips,
  // screen format, display options), and a calibration still typed into the open Engineering Unit
  // Settings, would go with it unsaved: the user saves it, leaves it, or stays on the recording
  // (Cancel, or a save that failed), which ends the chain here. Nothing changed: no question.
  const bool typing = p.engineeringDialog != 0;
  if ((typing || SettingsChangedSinceSave(p)) && AskToSaveChanges(p, window, SavePrompt::switchFile, 0) == 0) return;
  p.followChain.previousStart = p.file.startTime();
  p.previousName = p.currentName;
  CloseDataFile(p);
  ui::InvalidateRect(window, nullptr, true);
  p.followChain.attempt = 0;
  if (ui::SetTimer(window, kFollowTimer, kFollowFirstWait) == 0) FallBack(p, window);
}

void ContinueFollowChain(PlaybackProgram& p, ui::HWND window) {
  ui::KillTimer(window, kFollowTimer);
  FollowChain& c = p.followChain;
  if (c.attempt < 0) return;
  if (c.attempt == 0) {
    const auto name = ReadAutoRecordName(window, p.parameters.path);
    if (!name) return FallBack(p, window);
    c.name = *name;
  }
  const int result = OpenDataFile(p, c.name);
  bool retry = result == 2 || result == 14;
  if (result == 0 && p.file.startTime() < c.previousStart) {
    CloseDataFile(p);  // still the recording left behind, or an older one
    retry = true;
  }
  if (result == 0 && !retry) {
    c.attempt = -1;
    p.followStarted = false;
    AfterOpen(p, window);
    // The cursor on the end of the data.
    const std::int64_t last = std::max<std::int64_t>(0, static_cast<std::int64_t>(p.file.totalScans()) - 1);
    GoToSyncPosition(p, window, last);
    RefreshTitleAndMenus(p);
    return;
  }
  if (retry && c.attempt < kFollowRetries) {
    ++c.attempt;
    if (ui::SetTimer(window, kFollowTimer, kFollowRetryWait) != 0) return;
  }
  FallBack(p, window);
}

void CancelFollowChain(PlaybackProgram& p, ui::HWND window) {
  if (p.followChain.attempt < 0) return;
  ui::KillTimer(window, kFollowTimer);
  p.followChain.attempt = -1;
}

}  // namespace kx::pb
