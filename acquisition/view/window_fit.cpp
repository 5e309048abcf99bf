// The main window sized for the header's plot (see window_fit.h).
#include "acquisition/view/window_fit.h"

#include <algorithm>

#include "acquisition/control/acquisition_control.h"
#include "acquisition/view/program_display.h"
#include "ui/window/system_metrics.h"
#include "ui/window/window.h"

namespace kx::acq {

// Turns the client size wanted for the header's plot into an outer window size capped at the
// screen, then maximizes or places the window, repaints it and publishes the header. A minimized
// window, or a header that yields no size, returns early with nothing published.
void FitWindowToHeader(ProgramState& s, ui::HWND window) {
  if (window == 0 || ui::IsIconic(window)) return;
  const auto client = ClientSizeForHeaderPlot(s.header);
  if (!client) return;
  const int screenWidth = ui::GetSystemMetrics(ui::SM_CXSCREEN);
  const int screenHeight = ui::GetSystemMetrics(ui::SM_CYSCREEN);
  ui::RECT outer{}, inner{};
  ui::GetWindowRect(window, &outer);
  ui::GetClientRect(window, &inner);
  // Frame, caption and menu as the window has them now.
  const int frameWidth = outer.width() - inner.width(), frameHeight = outer.height() - inner.height();
  const int width = std::min(client->first + frameWidth, screenWidth);
  int height = std::min(client->second + frameHeight, screenHeight);
  if (width == screenWidth && height == screenHeight) {
    ui::ShowWindow(window, ui::SW_MAXIMIZE);
  } else {
    if (ui::IsZoomed(window)) {
      ui::ShowWindow(window, ui::SW_RESTORE);
      // The first rectangle was the maximized one; the placement below has to start from the
      // restored corner.
      ui::GetWindowRect(window, &outer);
    }
    for (int tries = 0; tries < 8; ++tries) {
      // On a 1920 pixel wide screen a window 800 wide may start at 0 to 1120, so a left edge of
      // 1500 becomes 1120.
      const int x = std::clamp<int>(outer.left, 0, std::max(0, screenWidth - width));
      const int y = std::clamp<int>(outer.top, 0, std::max(0, screenHeight - height));
      ui::SetWindowPos(window, 0, x, y, width, height, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
      ui::GetClientRect(window, &inner);
      // Height only grows here, and the eight tries end the loop even if the client area never
      // gets tall enough.
      if (inner.height() >= client->second || height >= screenHeight) break;
      height = std::min(height + s.charHeight, screenHeight);  // a wrapped menu took a line
    }
  }
  ui::InvalidateRect(window, nullptr, true);
  PublishFileHeader(s);
}

}  // namespace kx::acq
