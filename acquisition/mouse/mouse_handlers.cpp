// The main window's mouse messages.
#include "acquisition/mouse/mouse_handlers.h"

#include <algorithm>

#include "acquisition/control/channel_keyboard.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/drag_rules.h"
#include "acquisition/mouse/level_drag.h"
#include "acquisition/mouse/window_overlay.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_scaling.h"
#include "ui/draw/draw_rop.h"
#include "ui/window/input_state.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {


// Turns the main window's mouse messages into selecting, zooming and moving waveforms, marking
// areas and posting commands. HandleMouseMessage decodes a message and passes it to the press,
// move, release or double-click function, which share the gesture under way in s.mouse. Its
// captureState is 0 when idle, negative for a drag line and positive for a band, a moved selection
// or a level drag; movingSelection and level.on mark the last two. Outlines are exclusive-or, so
// rubberBand must match what is on the window until it is erased. Band also installs the Copy
// callback on first use.
MouseSelection& Band(ProgramState& s) {
  MouseSelection& m = s.mouse.band;
  if (!m.enableCopy) m.enableCopy = [&s](bool on) { EnableMenuCommand(s, kCmdCopy, on); };
  return m;
}

bool InPlotRows(const PlotLayout& l, int y) { return y >= l.plotTop && y < l.plotTop + l.plotHeight; }
bool InPlotColumns(const PlotLayout& l, int x) { return x >= l.labelWidth && x < l.labelWidth + l.plotWidth; }

// The selected waveform's strip in window rows, or the whole plot when none is selected.
std::pair<int, int> SelectedRows(const ProgramState& s, const DisplaySettings& st) {
  const int k = SelectedWaveform(s);
  // Both ends are inclusive, as with a strip's top and bottom, hence the -1; callers clamp
  // directly to this pair.
  if (k < 0) return {st.layout.plotTop, st.layout.plotTop + st.layout.plotHeight - 1};
  const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
  return {st.layout.plotTop + strip.top, st.layout.plotTop + strip.bottom};
}

bool InSelectedStrip(const ProgramState& s, const DisplaySettings& st, int y) {
  // Without this test SelectedRows would answer with the whole plot, and a press could start a
  // band with nothing selected.
  if (SelectedWaveform(s) < 0) return false;
  const auto [top, bottom] = SelectedRows(s, st);
  return y >= top && y <= bottom;
}

// The waveform whose label lies at (x, y): the strip whose top is the first below y, minus one
// (the last strip when none), in the right label column the strip's second waveform.
int WaveformAtLabel(const DisplaySettings& st, int x, int y) {
  const WaveformLayout& w = st.waveforms;
  int strip = w.strips - 1;
  for (int i = 0; i < w.strips; ++i) {
    // With plotTop 40 and strip tops 0, 100 and 200, y = 150 first meets a lower top at row 240
    // and yields strip 1.
    if (st.layout.plotTop + w.strip[static_cast<std::size_t>(i)].top > y) {
      strip = i - 1;
      break;
    }
  }
  strip = std::max(strip, 0);
  if (!w.overlapped()) return strip;
  // Overlapped strips hold two waveforms each: strip 1 has waveform 2 on the left and 3 on the
  // right.
  return 2 * strip + (x >= st.layout.labelWidth + st.layout.plotWidth ? 1 : 0);
}

void Capture(ui::HWND window) {
  if (ui::GetCapture() != window) ui::SetCapture(window);
}

void ReleaseMouse(WindowState& s, ui::HWND window) {
  s.mouse.band.captureState = 0;
  s.mouse.movingSelection = false;
  if (ui::GetCapture() == window) ui::ReleaseCapture();
}

void DrawBandOutline(ProgramState& s, ui::HWND window, const OverlayRect& r, bool lines) {
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  if (!overlay) return;
  // The mix depends on the band's mode, so copyMode must not change between drawing an outline and
  // erasing it.
  const int old = overlay.dc().setROP2(OverlayMix(s.mouse.band));
  if (lines) {
    DrawBandLines(overlay.dc(), r);
  } else {
    DrawOutline(overlay.dc(), r);
  }
  overlay.dc().setROP2(old);
}

// Removes a captured band or drag line from the window and ends the capture.
void RemoveCapturedBand(ProgramState& s, ui::HWND window) {
  MouseSelection& m = Band(s);
  // A level drag also holds the capture but has no band; going on here would end its capture while
  // its marker stays.
  if (m.captureState == 0 || s.mouse.level.on) return;
  DrawBandOutline(s, window, m.rubberBand, m.captureState < 0);
  m.rubberBand = {};
  ReleaseMouse(s, window);
}

// A band started with the right button selects an area of the window for Copy (drawn inverted,
// not bound to the selected strip, ended by the right release); one started with the left
// button selects rows of the selected strip for Grow and Shrink.
void StartBand(ProgramState& s, ui::HWND window, int x, int y, bool copy) {
  // Runs before copyMode changes, so the old outline is erased with the mix it was drawn with.
  RemoveCapturedBand(s, window);
  Band(s).copyMode = copy;
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  if (!overlay) return;
  StartRubberBand(overlay.dc(), Band(s), x, y, 1);
  s.mouse.dragStartX = x;
  s.mouse.dragStartY = y;
  Capture(window);
}

void StartDragLine(ProgramState& s, ui::HWND window, const PlotLayout& l, int y) {
  RemoveCapturedBand(s, window);
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  if (!overlay) return;
  MouseSelection& m = Band(s);
  StartRubberBand(overlay.dc(), m, l.labelWidth, y, 3);
  UpdateBand(overlay.dc(), m, l.labelWidth + l.plotWidth, y, 3);
  s.mouse.dragStartY = y;
  Capture(window);
}

// A press on the selected waveform's label: left doubles (or grows to the selection), right
// halves (or shrinks to it), within the scale limits.
void ZoomSelectedChannel(ProgramState& s, ui::HWND window, const DisplaySettings& st, bool right) {
  const int k = SelectedWaveform(s), c = SelectedWaveformChannel(s);
  if (c < 0) return;
  const ChannelRecord& r = s.channels[static_cast<std::size_t>(c)];
  const ScaleOffset now{r.displayScale, r.displayOffset};
  const float maxScale = CurrentMaxScale(s);
  std::optional<ScaleOffset> next;
  MouseSelection& m = Band(s);
  if (m.zoomPending) {
    // The request is used once. The rows in m.selection are still needed here although the press
    // has already removed their outline.
    m.zoomPending = false;
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
    const SelectionRows rows{m.selection.top, m.selection.bottom};
    next = right ? ShrinkToSelection(now, rows, strip, st.waveforms, st.layout, maxScale)
                 : GrowToSelection(now, rows, strip, st.waveforms, st.layout, maxScale);
  } else {
    next = right ? ShrinkStep(now) : GrowStep(now, maxScale);
  }
  if (next) SetChannelScale(s, window, c, next->scale, next->offset);
}

void LabelPress(ProgramState& s, ui::HWND window, const DisplaySettings& st, int x, int y, bool right) {
  if (right && s.mouse.band.captureState != 0) {
    RemoveCapturedBand(s, window);
    s.mouse.band.copyMode = false;
    return;
  }
  // The keys of a channel being assigned belong to the selected waveform: no other one is
  // selected and nothing is zoomed until the assignment ends.
  if (ChannelBeingAssigned(s)) return;
  const int k = WaveformAtLabel(st, x, y);
  if (k == SelectedWaveform(s)) {
    ZoomSelectedChannel(s, window, st, right);
  } else if (right) {
    StartBand(s, window, x, y, true);
  } else {
    SelectWaveform(s, window, k);
  }
}

void PlotPress(ProgramState& s, ui::HWND window, const DisplaySettings& st, int x, int y, bool right) {
  if (right) {
    StartBand(s, window, x, y, true);
    return;
  }
  // A left press leaves copy mode first, since the band it may start is bound to the selected
  // strip.
  if (s.mouse.band.copyMode) {
    RemoveCapturedBand(s, window);
    s.mouse.band.copyMode = false;
  }
  if (!InSelectedStrip(s, st, y)) return;
  if (s.shiftDown) {
    StartDragLine(s, window, st.layout, y);
  } else {
    StartBand(s, window, x, y, false);
  }
}

void MoveSelection(ProgramState& s, ui::HWND window, int x, int y) {
  MouseSelection& m = Band(s);
  // Distances are taken from the press point, not the previous move, and m.selection stays
  // unchanged until the release, so skipped moves do no harm: a left edge of 100, pressed at x 120
  // with the mouse now at 135, gives 115.
  const int dx = x - s.mouse.dragStartX, dy = y - s.mouse.dragStartY;
  const OverlayRect moved{m.selection.left + dx, m.selection.top + dy, m.selection.right + dx, m.selection.bottom + dy};
  if (moved == m.rubberBand) return;
  DrawBandOutline(s, window, m.rubberBand, false);
  m.rubberBand = moved;
  DrawBandOutline(s, window, m.rubberBand, false);
}

// A left release of a moved selection or a drag line: inside the plot and the selected strip
// the waveform moves by the rows dragged; elsewhere the selection is dropped.
void EndDrag(ProgramState& s, ui::HWND window, const DisplaySettings& st, int x, int y) {
  MouseSelection& m = Band(s);
  const bool line = m.captureState < 0;
  const int k = SelectedWaveform(s);
  std::optional<int> move;
  if (k >= 0) {
    const Strip& strip = st.waveforms.strip[static_cast<std::size_t>(st.waveforms.stripOf(k))];
    move = ReleasedDragMove(st.layout, strip, x, y, s.mouse.dragStartY);
  }
  const bool inside = k >= 0 && InPlotColumns(st.layout, x) && InSelectedStrip(s, st, y);
  if (line) {
    RemoveCapturedBand(s, window);
  } else if (inside) {
    const int dx = x - s.mouse.dragStartX, dy = y - s.mouse.dragStartY;
    // The selection keeps its outline on the window and only now takes over the dragged distance,
    // so it can be moved or zoomed to again.
    m.selection = {m.selection.left + dx, m.selection.top + dy, m.selection.right + dx, m.selection.bottom + dy};
    ReleaseMouse(s, window);
  } else {
    ReleaseMouse(s, window);
    EndSelectionOverlay(s, window);
  }
  if (inside && move) MoveSelectedWaveform(s, window, *move);
}

}  // namespace

// Feeds keys through the mouse functions as if the mouse were at the band's corner. For a drag
// line x steps one column back: with labelWidth 60 and plotWidth 500 the corner is at 560, outside
// the plot columns, while 559 passes EndDrag's test and lets Enter move the waveform.
bool HandleSelectionKey(ProgramState& s, ui::HWND window, ui::WPARAM key) {
  const MouseSelection& m = s.mouse.band;
  if (m.captureState == 0 || s.mouse.movingSelection || s.mouse.level.on) return false;
  // A drag line's corner lies just beyond the plot's right edge.
  const int x = m.captureState < 0 ? m.rubberBand.right - 1 : m.rubberBand.right, y = m.rubberBand.bottom;
  const int step = s.ctrlDown ? 9 : 1;
  switch (key) {
    case ui::VK_RETURN: OnPlotButtonUp(s, window, x, y, false); return true;
    case ui::VK_UP: OnPlotMouseMove(s, window, x, y - step); return true;
    case ui::VK_DOWN: OnPlotMouseMove(s, window, x, y + step); return true;
    default: return false;
  }
}

void ToggleMouseOverlays(ProgramState& s, ui::HWND window) {
  if (s.mouse.level.on) {
    ToggleLevelMarker(s, window);
    return;
  }
  const MouseSelection& m = s.mouse.band;
  // rubberBand also describes a finished selection that is still shown; captureState is then 0, so
  // it is drawn as an outline.
  if (m.captureState != 0 || m.selectionShown) DrawBandOutline(s, window, m.rubberBand, m.captureState < 0);
}

void EndDragLine(ProgramState& s, ui::HWND window) {
  if (s.mouse.band.captureState < 0) RemoveCapturedBand(s, window);
}

void EndSelectionOverlay(ProgramState& s, ui::HWND window) {
  MouseSelection& m = Band(s);
  if (!m.selectionShown) return;
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  // Without a context nothing is cleared: the selection stays marked as shown, so state and window
  // still agree.
  if (!overlay) return;
  EndSelectionOverlay(overlay.dc(), m);
}

void OnPlotButtonDown(ProgramState& s, ui::HWND window, int x, int y, bool right) {
  const DisplaySettings* st = ShownDisplay(s);
  if (st == nullptr) return;
  MouseSelection& m = Band(s);
  if (m.hasSelection && m.captureState == 0) {
    // A left press on the outline picks the selection up to move it; a copy selection cannot be
    // moved.
    if (!m.copyMode && !right && NearSelectionOutline(m, x, y)) {
      m.rubberBand = m.selection;
      m.captureState = 1;
      s.mouse.movingSelection = true;
      s.mouse.dragStartX = x;
      s.mouse.dragStartY = y;
      Capture(window);
      return;
    }
    // Must be set before the overlay ends, because that also ends copy mode. The press then
    // carries on, so one on the selected waveform's label can zoom to the rows just dropped.
    m.zoomPending = !m.copyMode;
    EndSelectionOverlay(s, window);
  }
  if (s.mouse.level.on) {
    // A level drag ends on a press: left takes the level, right cancels. The release that follows
    // finds captureState 0 and does nothing.
    EndLevelDrag(s, window, right);
    return;
  }
  // Stops a press of the other button while a shown selection is being moved.
  if (m.selectionShown) return;
  const PlotLayout& l = st->layout;
  if (!InPlotRows(l, y)) return;
  if (!InPlotColumns(l, x)) {
    LabelPress(s, window, *st, x, y, right);
  } else {
    PlotPress(s, window, *st, x, y, right);
  }
}

void OnPlotMouseMove(ProgramState& s, ui::HWND window, int x, int y) {
  const DisplaySettings* st = ShownDisplay(s);
  MouseSelection& m = Band(s);
  if (st == nullptr || m.captureState == 0) return;
  if (s.mouse.movingSelection) {
    // Gets the unclamped point, so the selection may be dragged out of the strip, where EndDrag
    // drops it.
    MoveSelection(s, window, x, y);
    return;
  }
  const PlotLayout& l = st->layout;
  x = std::clamp(x, 0, l.clientRight);
  if (m.copyMode) {
    y = std::clamp(y, 0, l.clientBottom);
  } else {
    const auto [top, bottom] = SelectedRows(s, *st);
    y = std::clamp(y, top, bottom);
  }
  if (s.mouse.level.on) {
    MoveLevelMarker(s, window, y);
    return;
  }
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  if (!overlay) return;
  if (m.captureState < 0) {
    UpdateBand(overlay.dc(), m, l.labelWidth + l.plotWidth, y, 3);
  } else {
    UpdateBand(overlay.dc(), m, x, y, 1);
  }
}

void OnPlotButtonUp(ProgramState& s, ui::HWND window, int x, int y, bool right) {
  const DisplaySettings* st = ShownDisplay(s);
  MouseSelection& m = Band(s);
  if (st == nullptr || m.captureState == 0 || s.mouse.level.on) return;
  const PlotLayout& l = st->layout;
  x = std::clamp(x, 0, l.clientRight);
  y = std::clamp(y, 0, l.clientBottom);
  if (right) {
    // A right release completes only a copy band; it must not end a band or drag held with the
    // left button.
    if (!m.copyMode || s.mouse.movingSelection) return;
  } else if (s.mouse.movingSelection || m.captureState < 0) {
    // Passes y bounded to the client area but not to the strip, so EndDrag can tell a release
    // outside it.
    EndDrag(s, window, *st, x, y);
    return;
  } else if (!m.copyMode) {
    const auto [top, bottom] = SelectedRows(s, *st);
    y = std::clamp(y, top, bottom);
  }
  WindowOverlay overlay(s, window, SelectedWaveform(s));
  if (!overlay) return;
  // A release can come at a point that no move reported, so the band is first brought there.
  if (m.rubberBand.right != x || m.rubberBand.bottom != y) UpdateBand(overlay.dc(), m, x, y, 1);
  EndRubberBand(overlay.dc(), m);
  ReleaseMouse(s, window);
}

bool OnTextLineDoubleClick(ProgramState& s, ui::HWND window, int x, int y, bool right) {
  const DisplaySettings* st = ShownDisplay(s);
  if (st == nullptr) return false;
  const PlotLayout& l = st->layout;
  if (InPlotRows(l, y)) {
    // A double click in the plot rows counts as a second press, and returning false lets its
    // release through to OnPlotButtonUp.
    OnPlotButtonDown(s, window, x, y, right);
    return false;
  }
  // The size test guards the division below. With charWidth 8, x = 170 falls in column 21.
  if (right || l.charWidth <= 0 || l.charHeight <= 0) return false;
  const int column = x / l.charWidth;
  const bool noFile = s.recording.file == nullptr;
  const std::uint8_t code = s.device.workingLetter();
  ui::UINT command = 0;
  // The areas are tested from the bottom up: below the plot, then the second line above it (from
  // row 16 with charHeight 16), then the first line.
  if (y >= l.plotTop + l.plotHeight) {
    const bool rateBelow = IsModuleChain(code) || (s.configuredLetter == '1' && !s.device.groups().usb7);
    if (column < 20 && noFile && rateBelow) command = kCmdSampleRate;
  } else if (y >= l.charHeight) {  // the second line above the plot
    if (column >= 20 && column < 38) {
      command = kCmdCompressionDialog;
    } else if (column < 20 && noFile) {
      command = kCmdSampleRate;
    }
  } else if (column < 20) {
    if (!IsMenuCommandGrayed(s, kCmdScrollMode)) command = kCmdScrollMode;
  } else if (noFile && TakesChannelsCommand(code)) {
    command = kCmdChannels;
  }
  if (command == 0) return false;
  // Posted rather than run here, so the command starts after this double click has been handled.
  ui::PostMessage(window, ui::WM_COMMAND, command, 0);
  return true;
}

bool HandleMouseMessage(ProgramState& s, ui::HWND window, ui::UINT message, ui::WPARAM, ui::LPARAM lParam) {
  if (!ui::IsMouseMessage(message) || message == ui::WM_MOUSEWHEEL) return false;
  // The signed casts matter during a capture, when the mouse may be left of or above the client
  // area: 0xFFFB must become -5.
  int x = static_cast<std::int16_t>(ui::LOWORD(static_cast<std::uintptr_t>(lParam)));
  int y = static_cast<std::int16_t>(ui::HIWORD(static_cast<std::uintptr_t>(lParam)));
  const bool rightMessage =
      message == ui::WM_RBUTTONDOWN || message == ui::WM_RBUTTONUP || message == ui::WM_RBUTTONDBLCLK;
  if (s.menuOpen && rightMessage) {
    // With a menu open the right button reports screen coordinates.
    ui::POINT p{x, y};
    ui::ScreenToClient(window, &p);
    ui::RECT client{};
    ui::GetClientRect(window, &client);
    if (p.x < 0 || p.y < 0 || p.x >= client.right || p.y >= client.bottom) return true;
    x = p.x;
    y = p.y;
  }
  switch (message) {
    case ui::WM_LBUTTONDOWN:
    case ui::WM_RBUTTONDOWN:
      OnPlotButtonDown(s, window, x, y, message == ui::WM_RBUTTONDOWN);
      break;
    case ui::WM_LBUTTONDBLCLK:
      // When a command was posted, the release that ends the double click is swallowed, so it
      // cannot finish a band.
      s.mouse.swallowLeftUp = OnTextLineDoubleClick(s, window, x, y, false);
      break;
    case ui::WM_RBUTTONDBLCLK:
      OnTextLineDoubleClick(s, window, x, y, true);
      break;
    case ui::WM_LBUTTONUP:
      if (s.mouse.swallowLeftUp) {
        s.mouse.swallowLeftUp = false;
        break;
      }
      OnPlotButtonUp(s, window, x, y, false);
      break;
    case ui::WM_RBUTTONUP:
      OnPlotButtonUp(s, window, x, y, true);
      break;
    case ui::WM_MOUSEMOVE:
      OnPlotMouseMove(s, window, x, y);
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace kx::acq
