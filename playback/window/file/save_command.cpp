// File Save from the menu.
#include "playback/window/file/save_command.h"

#include "playback/file/growing_file.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/file/save_prompts.h"
#include "playback/window/view/view_commands.h"
#include "ui/window/window.h"

namespace kx::pb {

int SaveCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen) return 0;
  // The save reads a recording still being written up to its newest scans (and may finish it):
  // the view then takes them in as Refresh does.
  const bool growing = EditionOf(p.file).stillBeingWritten(p.file);
  const std::uint64_t before = p.file.endOfData;
  SaveViewedFile(p);
  if (growing && p.fileOpen) {
    if (EditionOf(p.file).stillBeingWritten(p.file)) RefreshGrowingFile(p.file);
    ShowRefreshedFile(p, window, before, false);
  }
  ui::InvalidateRect(window, nullptr, false);
  RefreshTitleAndMenus(p);
  return 0;
}

}  // namespace kx::pb
