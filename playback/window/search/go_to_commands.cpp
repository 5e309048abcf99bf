// Go to Range and Go to Time in the window (see go_to_commands.h).
#include "playback/window/search/go_to_commands.h"

#include <algorithm>

#include "playback/measure/go_time_dialog.h"
#include "playback/window/program/channel_values.h"
#include "playback/window/program/view_calls.h"

namespace kx::pb {

int GoToRangeCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  if (!p.fileOpen || !p.display.rings.allocated) return 0;
  const int ch = GetSelectedChannel(p.display.strips, p.selectedSlot);
  // An empty strip or a channel the file does not have ends the command here, before the number is
  // made unsigned and used to fetch a record.
  if (ch < 0 || ch >= static_cast<int>(p.file.N)) return 0;
  RegisterRangeDialog();
  ComputeCursorOffset(p.display);
  const std::int64_t cursorScan = CursorScan(p);
  // The cursor's column covers K scans, both ends included: at compression 4 and scan 100 that is
  // 100 to 103. An expanded view has K 1 and so a single scan.
  const ScanRange cursorColumn{cursorScan, cursorScan + std::max(1, p.display.layout.K) - 1};
  const unsigned channel = static_cast<unsigned>(ch);
  // The walk reads with the display's block buffer: the view's reading state is put back after it.
  SaveViewState(p);
  std::int64_t target = -1;
  const int found = RangeSearchDialog(window, p.file, p.buffer, channel, cursorColumn,
                                      ChannelReadoutDecimals(p.file.record(channel)), p.rangeSearch, target);
  // This runs whether or not something was found, and before the move, so that the view moves from
  // its own reading state and not from where the search stopped.
  RestoreViewState(p, window);
  if (found == 1 && target >= 0) GoToSyncPosition(p, window, target);
  return 0;
}

int GoToTimeCommand(PlaybackProgram& p, ui::HWND window, ui::UINT) {
  // The positions are dereferenced for the common dialog below, so the command needs them as well
  // as an open file.
  if (!p.fileOpen || !p.positions || !p.display.rings.allocated) return 0;
  RegisterGoTimeDialog();
  const std::int64_t cursorSample = ComputeCursorOffset(p.display);
  PositionView view;
  view.compression = p.display.layout.K;
  view.expansion = p.display.layout.E;
  const bool fractional = (p.file.parameterDisplayOptions & 0x80) != 0 && p.edition->fractionalSecondTexts;
  std::int64_t target = -1;
  // An edition with a time dialog of its own replaces the common one; both report through the same
  // result and target.
  const int chosen = p.edition->goTimeDialog
                         ? p.edition->goTimeDialog(p, window, cursorSample, view, target)
                         : GoToTimeDialog(window, p.file, *p.positions, cursorSample, view, fractional, target);
  if (chosen == 1 && target >= 0) GoToSyncPosition(p, window, target);
  return 0;
}

}  // namespace kx::pb
