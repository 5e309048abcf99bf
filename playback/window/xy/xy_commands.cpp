// Exit/Enter XY, Deltas, Slopes, the area commands and the mouse in the XY pane.
#include "playback/window/xy/xy_commands.h"

#include <algorithm>
#include <map>
#include <string>

#include "playback/display/display_setup.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/menu_state.h"
#include "playback/window/view/pane_commands.h"
#include "playback/window/spectrum/spectrum_pane.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/xy/xy_pane.h"
#include "playback/xy/xy_measure.h"
#include "ui/draw/draw_types.h"
#include "ui/window/input_state.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb {

namespace {

// Runs the XY menu commands and the pointer and arrow-key handling of the pane. The measuring
// commands first check that the pane is active and both channels are assigned, then sync the trace
// to the limit lines, so that numbers and drawing agree. Their results go into the shared readouts
// p.xy.live and p.xy.marker, and the cursor lines and status text are drawn again afterwards.
// Pointer and key moves meet in PlaceCrosshair; a press must come first, because move and release
// act only while its paneDrag flag is set.
void Message(ui::HWND window, int id) { MessageById(window, static_cast<PbString>(id)); }

// A channel outside 0 to N - 1, such as the -1 of a missing second strip, gives slope 0 and no
// record is read.
double SlopeOf(const PlaybackProgram& p, int channel) {
  if (channel < 0 || channel >= static_cast<int>(p.file.N)) return 0;
  return p.file.record(static_cast<unsigned>(channel)).calSlope;
}

// 0 when both strips show channels; else the message shown.
int CheckChannels(PlaybackProgram& p, ui::HWND window) {
  // The message number doubles as the result, so callers stop on any value but 0 and need not show
  // the text again.
  const int message = XyChannelMessage(XyChannelX(p), XyChannelY(p), static_cast<int>(p.file.N));
  if (message != 0) Message(window, message);
  return message;
}

// The readouts and the crosshair after a measurement.
void ShowMeasurement(PlaybackProgram& p, ui::HWND window) {
  // Toggling with the mask of the lines now drawn takes them off; toggling with 7 (bits 0 to 2)
  // then asks for all three lines at the new state.
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  ToggleCursorLines(p, window, 7);
  DrawStatusText(p, window);
}

void ExitEnterXy(PlaybackProgram& p, ui::HWND window) {
  DisplayLayout& l = p.display.layout;
  // Size 0 with a spectrum shown means there is no XY pane to toggle yet, so the spectrum has to
  // end before the pane's own state can be judged.
  if (l.paneSixteenths == 0 && SpectrumShown(p)) {
    // A spectrum hidden with its pane ends first; the pane then shows as the XY pane (or the XY
    // pane the spectrum had covered comes back).
    LeaveSpectrum(p, window);
    // The layout is held by reference, so this second test sees a size that LeaveSpectrum may have
    // brought back; toggling without it would hide that pane again.
    if (l.paneSixteenths == 0) ToggleLowerPane(p, window, true);
    return;
  }
  ToggleLowerPane(p, window, false);
}

// Needs an active pane and both channels. The columns from the left to the right limit line are
// read one by one, and the two results take the live and the marker readout.
void Deltas(PlaybackProgram& p, ui::HWND window) {
  if (!XyPaneActive(p) || CheckChannels(p, window) != 0) return;
  SyncXyPane(p, window);
  const XyLimitColumns lines = XyLimitsWithData(p);
  if (lines.empty()) {
    // No scan lies between the lines: nothing to measure.
    p.xy.live = {9, std::nullopt};
    // Labels are still set without data; the empty values make XyValueText show the overflow
    // field, so no number of an earlier measurement stays.
    p.xy.marker = {10, std::nullopt};
  } else {
    const std::vector<XyValues> columns = XyColumnsBetween(p, lines.left, lines.right, 1);
    const XyDeltas d = ComputeXyDeltas(columns, SlopeOf(p, XyChannelX(p)), SlopeOf(p, XyChannelY(p)));
    p.xy.live = {9, d.x};
    p.xy.marker = {10, d.y};
  }
  ShowMeasurement(p, window);
}

// The time marker's column relative to the screen centre.
long MarkerColumn(const PlaybackProgram& p) {
  const DisplayLayout& l = p.display.layout;
  const std::int64_t n = std::max(1, l.channels);
  // Sample positions count all channels together, so each is divided by the channel count before
  // subtracting. With 4 channels, marker sample 103 and cursor sample 41 give 25 - 10 = 15 scans.
  const std::int64_t scans = p.file.view.markerSample / n - p.display.cursor.cursorSample / n;
  // Floor division keeps markers left of the cursor in the right column: with K = 4, E = 1 and -6
  // scans the shift is -2, where plain division would give -1.
  return static_cast<long>(p.display.cursor.cursorColumn + ui::floorDiv(scans * l.E, std::max(1, l.K)));
}

// Measures at the data cursor, either by regression over a range or by two points, as
// ChooseXySlopeRange decides from cursor, time marker and limits. Old slope line and area overlays
// go first, so a result without regression leaves no line behind.
void Slopes(PlaybackProgram& p, ui::HWND window) {
  if (!XyPaneActive(p) || CheckChannels(p, window) != 0) return;
  XyPaneState& xy = p.xy;
  SyncXyPane(p, window);  // the trace as the limit lines are now
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  xy.trace.SetSlopeLine(std::nullopt, *xy.map);
  ComputeCursorOffset(p.display);
  if (xy.areas) xy.areas->ClearOverlays(*xy.map);
  const CursorState& c = p.display.cursor;
  const DisplayLayout& l = p.display.layout;
  std::optional<long> marker;
  if (p.timeMarkerOn) marker = MarkerColumn(p);
  // Only columns with data are read: a cursor on a column without samples measures nothing.
  const XyLimitColumns lines = XyLimitsWithData(p);
  // The step follows the expansion: at E = 4 the columns read are first, first + 4, first + 8 and
  // so on, since one scan then spreads over several columns.
  const XySlopeRange range = ChooseXySlopeRange(c.cursorColumn, marker, lines.left, lines.right, l.E > 1 ? l.E : 1);
  const bool measured = lines.holds(c.cursorColumn);
  XySlopes s;
  if (measured) {
    const std::vector<XyValues> columns = XyColumnsBetween(p, range.first, range.last, range.step);
    s = ComputeXySlopes(columns, SlopeOf(p, XyChannelX(p)), SlopeOf(p, XyChannelY(p)), range.regression);
  }
  // Only a regression draws a line, between the points of the range's two end columns. Its
  // readouts are LRSLOPE (live kind 7) and 2PSLOPE (marker kind 8).
  if (measured && range.regression) {
    xy.trace.SetSlopeLine(std::make_pair(XyPointOfScreenColumn(p, range.first), XyPointOfScreenColumn(p, range.last)),
                          *xy.map);
    xy.live = {7, s.regression};
    xy.marker = {8, s.twoPoint};
  } else {
    // Both readouts carry the same value here. Live kind 8 and marker kind 9 both read TNSLOPE,
    // because XyLabel numbers the two sides separately.
    xy.live = {8, s.twoPoint};
    xy.marker = {9, s.twoPoint};
  }
  UpdateXyMenuItems(p);
  ToggleCursorLines(p, window, 7);
  DrawStatusText(p, window);
}

// The scales come from the key the trace was drawn with, not from the records, so the unit fits
// the pixels measured. The trace must be synced before.
double AreaUnitOf(const PlaybackProgram& p) {
  const XyTraceKey& k = p.xy.key;
  return XyAreaUnit(SlopeOf(p, XyChannelX(p)), k.x.scale, SlopeOf(p, XyChannelY(p)), k.y.scale);
}

// Requires p.xy.areas to exist; AreaCommand makes it before calling here.
void ShowAreaValues(PlaybackProgram& p) {
  const XyAreas& a = *p.xy.areas;
  const double unit = AreaUnitOf(p);
  p.xy.live = {6, a.newArea() * unit};
  p.xy.marker = {a.adjustedArea() != 0 ? 7 : 6, a.totalArea() * unit};
}

// The area commands: the pane without a spectrum, both channels, the planes made on first use,
// the cursor lines and a slope line off; the pane repainted with the filled plane afterwards.
void AreaCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (!XyPaneActive(p) || CheckChannels(p, window) != 0) return;
  XyPaneState& xy = p.xy;
  SyncXyPane(p, window);  // the areas are measured on the trace as the limit lines are now
  // The target is taken in pane pixels, the same coordinates the area planes use.
  const ui::Point at = XyCrosshairTarget(p);
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  xy.trace.SetSlopeLine(std::nullopt, *xy.map);
  // The planes take the map's size. FitXyMap drops map and planes together, so planes kept from an
  // earlier command still match the map.
  if (!xy.areas) xy.areas = std::make_unique<XyAreas>(xy.map->width(), xy.map->height());
  XyAreas& a = *xy.areas;
  int message = 0;
  if (command == kCmdXyArea) {
    message = a.AreaCommand(*xy.map, at.x, at.y);
  } else if (command == kCmdXyAdjustArea) {
    a.AdjustCommand(*xy.map);
  } else {
    // Clear Areas with both totals at 0 also flips the chord between the limits, so repeating the
    // command on an empty pane switches the chord on and off.
    if (a.totalArea() == 0 && a.adjustedArea() == 0) {
      ToggleLimitChord(p);
    }
    a.ClearCommand(*xy.map);
  }
  // Set before painting, because PlotWithOverlay draws the filled cells only while this flag is
  // on.
  xy.areasShown = command != kCmdXyClearAreas;
  if (ui::DC* dc = ui::GetDC(window)) {
    PaintXyPane(p, *dc);
    ui::ReleaseDC(window, dc);
  }
  // The box comes after the repaint, and a refused command still goes on to refresh readouts, menu
  // and cursor lines.
  if (message != 0) Message(window, message);
  ShowAreaValues(p);
  UpdateXyMenuItems(p);
  ToggleCursorLines(p, window, 7);
  DrawStatusText(p, window);
}

void Enable(ui::HMENU menu, ui::UINT id, bool on) {
  ui::EnableMenuItem(menu, id, ui::MF_BYCOMMAND | (on ? ui::MF_ENABLED : ui::MF_GRAYED));
}

// The whole client width counts, label margins included, and so does the row at pane.bottom. With
// the plot starting at x = 80, a press at 20 is accepted and PlaceCrosshair clamps it to column 0.
bool InPane(const PlaybackProgram& p, int x, int y) {
  const ui::Rect pane = XyPaneRect(p);
  return XyPaneActive(p) && y >= p.display.layout.paneTop && x >= 0 && y < pane.bottom + 1 &&
         x < p.display.layout.clientWidth;
}

// The crosshair put at the pointer, clamped to the pane.
void PlaceCrosshair(PlaybackProgram& p, ui::HWND window, int x, int y) {
  const ui::Rect pane = XyPaneRect(p);
  ToggleCursorLines(p, window, p.cursorLinesDrawn);
  // The inner max keeps the upper bound at 0 or more, as std::clamp needs when the pane has no
  // width or height.
  p.xy.freeCrosshair = ui::Point{std::clamp(x - pane.left, 0, std::max(0, pane.width() - 1)),
                                 std::clamp(y - pane.top, 0, std::max(0, pane.height() - 1))};
  // The free position holds only while the cursor stays on this column; XyCrosshairTarget drops it
  // once the column differs.
  p.xy.freeCursorColumn = CursorAbsoluteColumn(p);
  ToggleCursorLines(p, window, 7);
}

}  // namespace

// Does nothing without a file. Every id not named here goes to AreaCommand, which treats anything
// but Area and Adjust Area as Clear Areas, so pass XY menu ids only.
int XyCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command) {
  if (!p.fileOpen) return 0;
  switch (command) {
    case kCmdExitEnterXy: ExitEnterXy(p, window); break;
    case kCmdXyDeltas: Deltas(p, window); break;
    case kCmdXySlopes: Slopes(p, window); break;
    default: AreaCommand(p, window, command); break;
  }
  return 0;
}

void UpdateXyMenuItems(PlaybackProgram& p) {
  if (!p.mainWindow) return;
  const ui::HMENU menu = ui::GetMenu(p.mainWindow);
  if (!menu) return;
  const XyPaneState& xy = p.xy;
  const bool map = xy.map != nullptr && !SpectrumShown(p);  // a spectrum holds the pane while it is shown
  // A stale adjustment no longer counts, which makes Area available again once the trace has
  // changed under it.
  const bool adjusted = map && xy.areas && xy.areas->adjustedArea() != 0 && !xy.areas->stale(*xy.map);
  for (ui::UINT id : {kCmdXyDeltas, kCmdXySlopes, kCmdXyClearAreas}) Enable(menu, id, map);
  Enable(menu, kCmdXyArea, map && !adjusted);
  Enable(menu, kCmdXyAdjustArea, map && xy.areas && xy.areas->AdjustEnabled(*xy.map));
}

bool OnXyPanePress(PlaybackProgram& p, ui::HWND window, int x, int y) {
  if (!InPane(p, x, y)) return false;
  XyPaneState& xy = p.xy;
  // Remembered for the release, which must tell a click that switched the Data Cursor on from one
  // that should switch it off.
  xy.dataCursorBefore = p.dataCursor;
  if (!p.dataCursor) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    p.dataCursor = true;
  }
  ui::SetCapture(window);
  xy.paneDrag = true;
  PlaceCrosshair(p, window, x, y);
  xy.pressedAt = *xy.freeCrosshair;
  DrawStatusText(p, window);
  return true;
}

bool OnXyPaneMove(PlaybackProgram& p, ui::HWND window, int x, int y) {
  if (!p.xy.paneDrag) return false;
  PlaceCrosshair(p, window, x, y);
  return true;
}

// Starts from the free crosshair or, without one, from the cursor's trace point. The pane origin
// is added because PlaceCrosshair subtracts it; a step of -1 at column 0 clamps back to 0.
bool StepXyCrosshair(PlaybackProgram& p, ui::HWND window, int dx, int dy) {
  if (!XyPaneActive(p)) return false;
  const ui::Rect pane = XyPaneRect(p);
  const ui::Point at = XyCrosshairTarget(p);
  PlaceCrosshair(p, window, pane.left + at.x + dx, pane.top + at.y + dy);
  DrawStatusText(p, window);
  return true;
}

bool OnXyPaneRelease(PlaybackProgram& p, ui::HWND window, int x, int y) {
  XyPaneState& xy = p.xy;
  if (!xy.paneDrag) return false;
  // Cleared before the capture is released, so that anything the release sets off already finds
  // the drag ended.
  xy.paneDrag = false;
  ui::ReleaseCapture();
  PlaceCrosshair(p, window, x, y);
  // A plain click with the Data Cursor on switches it off.
  if (xy.dataCursorBefore && xy.freeCrosshair && *xy.freeCrosshair == xy.pressedAt) {
    ToggleCursorLines(p, window, p.cursorLinesDrawn);
    p.dataCursor = false;
    ToggleCursorLines(p, window, 7);
  }
  DrawStatusText(p, window);
  RefreshTitleAndMenus(p);
  return true;
}

bool OnXyPaneDoubleClick(PlaybackProgram& p, ui::HWND window, int x, int y) {
  if (!InPane(p, x, y)) return false;
  // Posted, not called, so the command runs through the normal command path after this message.
  // The click counts as the pane's even when Area is unavailable.
  if (!IsItemUnavailable(p, kCmdXyArea)) ui::PostMessage(window, ui::WM_COMMAND, kCmdXyArea, 0);
  return true;
}

// Numbers 142 and 143 must stay equal to kMsgXNotAssigned and kMsgYNotAssigned in the header.
void RegisterXyStrings() {
  static const std::map<ui::UINT, std::string> kTexts = {
      {72, "Not enough memory for a larger XY bottom pane."},
      {131, "Crosshair must not be on a line for area calculation."},
      {142, "X channel not assigned."},
      {143, "Y channel not assigned."},
      {144, "Crosshair intersection must be on screen for area calculation."},
  };
  ui::RegisterStrings(kTexts);
}

}  // namespace kx::pb
