// The window's display state as the header stores it.
#include "playback/window/file/saved_view.h"

#include <algorithm>

#include "common/data_file_header.h"
#include "playback/window/spectrum/spectrum_commands.h"
#include "playback/window/program/view_calls.h"
#include "ui/window/input_state.h"

namespace kx::pb {

SavedView CurrentSavedView(PlaybackProgram& p) {
  const PlaybackDisplay& d = p.display;
  const DisplayLayout& l = d.layout;
  const ViewState& s = p.file.view;
  const auto column = [](int c) { return static_cast<std::int16_t>(std::clamp(c, -32768, 32767)); };
  SavedView v;
  v.plotWidth = l.savedPlotWidth;
  v.compression = l.K;
  v.expansion = l.E;
  v.cursorScan = static_cast<std::uint32_t>(std::max<std::int64_t>(0, CursorScan(p)));
  v.markerScan = static_cast<std::uint32_t>(std::max<std::int64_t>(0, s.markerSample / std::max(1, l.channels)));
  v.cursorColumn = column(d.cursor.cursorColumn);
  v.leftLimit = column(d.cursor.leftLimit);
  v.rightLimit = column(d.cursor.rightLimit);
  v.halfWidth = column(l.halfW);
  std::uint8_t options = s.displayOptions & ~(kDisplayDataCursor | kDisplayNoDataCursor | kDisplayTimeMarker | kDisplayEventMarks);
  options |= p.dataCursor ? kDisplayDataCursor : kDisplayNoDataCursor;
  if (p.timeMarkerOn) options |= kDisplayTimeMarker;
  if (d.marksShown) options |= kDisplayEventMarks;
  v.displayOptions = options;
  // The arrow keys' choice is the Scroll Lock key as the user left it.
  v.scrollLockOn = (ui::GetKeyState(ui::VK_SCROLL) & 1) != 0;
  std::uint8_t options2 = s.displayOptions2 & ~(kDisplayGrids | kDisplayUserAnnotation);
  if (d.grid.grid) options2 |= kDisplayGrids;
  if (d.grid.annotations) options2 |= kDisplayUserAnnotation;
  v.displayOptions2 = options2;
  v.selectedWaveform = p.selectedSlot < 0 ? kNoSelectedWaveform : static_cast<std::uint8_t>(p.selectedSlot);
  v.paletteOptions = static_cast<std::uint8_t>((s.paletteOptions & 0xF0) | (s.palette & 0x0F));
  v.liveDisplayMode = s.liveDisplayMode;
  v.markerDisplayMode = s.markerDisplayMode;
  v.spectrum = SpectrumSettingsToKeep(p);
  // The lower pane's size and active line come back at the next open, with the spectrum it shows.
  if (l.paneSixteenths > 0) {
    v.xyPane = static_cast<unsigned>(l.paneSixteenths);
    v.activeLimit = static_cast<unsigned>(std::clamp(p.mouse.activeLine, 0, 2));
  }
  return v;
}

}  // namespace kx::pb
