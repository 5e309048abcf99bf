// PlaceMainWindow and the screen metrics.
#include "playback/window/program/placement.h"

#include <algorithm>

#include "playback/display/display_setup.h"
#include "playback/marks/readout_text.h"
#include "playback/window/spectrum/spectrum_commands.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window.h"

namespace kx::pb {

ScreenMetrics ReadScreenMetrics() {
  ScreenMetrics m;
  ui::RECT work{};
  if (ui::SystemParametersInfo(ui::SPI_GETWORKAREA, 0, &work) && work.width() > 0) {
    m.screenWidth = work.width();
    m.screenHeight = work.height();
  } else {
    m.screenWidth = ui::GetSystemMetrics(ui::SM_CXFULLSCREEN);
    m.screenHeight = ui::GetSystemMetrics(ui::SM_CYFULLSCREEN);
  }
  m.frameWidth = ui::GetSystemMetrics(ui::SM_CXFRAME);
  m.frameHeight = ui::GetSystemMetrics(ui::SM_CYFRAME);
  m.menuHeight = m.normalMenuHeight = ui::GetSystemMetrics(ui::SM_CYMENU);
  m.scrollHeight = m.normalScrollHeight = ui::GetSystemMetrics(ui::SM_CYHSCROLL);
  m.captionHeight = ui::GetSystemMetrics(ui::SM_CYCAPTION);
  m.screenHeight += m.captionHeight;
  return m;
}

int StatusLineWidth(const PlaybackProgram& p) {
  const bool fractional = (p.file.parameterDisplayOptions & 0x80) != 0 && p.edition->fractionalSecondTexts;
  return WidestStatusLineCells(fractional) * p.display.layout.charWidth;
}

// The plot size a header stores (words 18 and 20); a recording that stores none (a card
// recording, or one whose header lost them) is shown at a default instead of a window a few
// pixels high. The width is at least what the status line's longest text needs beside the label
// columns, in whole groups of 16 columns: a narrower stored width would cut the status line.
constexpr int kDefaultPlotHeight = 400;
int StoredPlotWidth(const PlaybackProgram& p, const DataFileHeader& h, int labels) {
  const int line = std::max(16, (StatusLineWidth(p) - labels + 15) / 16 * 16);
  return std::max<int>(h.savedPlotWidth, line);
}
int StoredPlotHeight(const DataFileHeader& h) { return h.savedPlotHeight > 0 ? h.savedPlotHeight : kDefaultPlotHeight; }

PlacementSize ComputePlacementSize(const PlaybackProgram& p) {
  const ScreenMetrics& m = p.metrics;
  const DisplayLayout& l = p.display.layout;
  const DataFileHeader h = p.header();
  const bool overlapped = h.screenFormat > 1;
  const int label = l.readoutWidth;
  PlacementSize s;
  const int labels = label * (overlapped ? 2 : 1);
  s.cx = std::min<int>(StoredPlotWidth(p, h, labels) + labels, m.screenWidth);
  const int pane = l.paneSixteenths > 0 ? 1 : 0;
  s.cy = std::min(m.screenHeight,
                  l.textHeight + pane + m.menuHeight + m.scrollHeight + StoredPlotHeight(h) + m.captionHeight) +
         2 * m.frameHeight;
  s.cx += 2 * m.frameWidth;
  s.maximize = s.cx >= m.screenWidth + 2 * m.frameWidth && s.cy >= m.screenHeight + 2 * m.frameHeight;
  return s;
}

namespace {

// A file of the older layout keeps the window's size, only widened (within the screen) when the
// status line would not fit.
void WidenForStatusLine(const PlaybackProgram& p, ui::HWND window) {
  if (ui::IsZoomed(window) || ui::IsIconic(window)) return;
  ui::RECT frame{}, client{};
  ui::GetWindowRect(window, &frame);
  ui::GetClientRect(window, &client);
  const ScreenMetrics& m = p.metrics;
  const int cx = std::min(frame.width() + StatusLineWidth(p) - client.width(), m.screenWidth + 2 * m.frameWidth);
  if (cx <= frame.width()) return;
  const int x = std::max(-m.frameWidth, std::min<int>(frame.left, m.screenWidth - cx + m.frameWidth));
  ui::SetWindowPos(window, 0, x, frame.top, cx, frame.height(), ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

}  // namespace

void PlaceMainWindow(PlaybackProgram& p, ui::HWND window) {
  if (p.fileOpen && p.file.newHeader) {
    PlaybackDisplay& d = p.display;
    DisplayLayout& l = d.layout;
    // The whole file on one screen: the compression becomes the screen count.
    const std::int64_t screens = CountScreens(l);
    if (screens < l.K) l.K = static_cast<int>(screens);
    d.cursor.leftLimit = std::max(d.cursor.leftLimit, -l.halfW);
    ClampLimitColumns(d.cursor, std::max(1, l.halfW));

    const ScreenMetrics& m = p.metrics;
    PlacementSize s = ComputePlacementSize(p);
    p.placing = true;
    for (int tries = 0; tries < 8; ++tries) {
      if (s.maximize) {
        ui::ShowWindow(window, ui::SW_MAXIMIZE);
        break;
      }
      if (ui::IsZoomed(window)) ui::ShowWindow(window, ui::SW_RESTORE);
      ui::RECT now{};
      ui::GetWindowRect(window, &now);
      int x = now.left, y = now.top;
      if (p.firstPlacement && (p.parameters.windowX != 0 || p.parameters.windowY != 0)) {
        x = p.parameters.windowX;
        y = p.parameters.windowY;
      }
      x = std::max(-m.frameWidth, std::min(x, m.screenWidth - s.cx + m.frameWidth));
      y = std::max(-m.frameHeight, std::min(y, m.screenHeight - s.cy + m.frameHeight));
      ui::SetWindowPos(window, 0, x, y, s.cx, s.cy, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
      // A menu bar that wrapped takes strip rows: grow by one menu height while there is room.
      ui::RECT client{};
      ui::GetClientRect(window, &client);
      DisplayLayout probe = l;  // the display's own layout changes with the WM_SIZE below
      ComputeClientLayout(probe, client.width(), client.height());
      const int stored = StoredPlotHeight(p.header());
      if (probe.H + probe.paneHeight >= stored || s.cy >= m.screenHeight) break;
      s.cy += m.menuHeight + 1;
    }
    p.placing = false;
    p.firstPlacement = false;
  }
  if (p.fileOpen && !p.file.newHeader) WidenForStatusLine(p, window);
  ui::RECT client{};
  ui::GetClientRect(window, &client);
  ui::SendMessage(window, ui::WM_ERASEBKGND, 0, 0);
  ui::SendMessage(window, ui::WM_SIZE, ui::SIZE_RESTORED,
                  static_cast<ui::LPARAM>((client.height() << 16) | (client.width() & 0xFFFF)));
  // The view is laid out at its place: a spectrum the file keeps is shown again.
  ShowPendingSpectrum(p, window);
}

}  // namespace kx::pb
