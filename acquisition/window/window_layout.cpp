// Geometry messages of the main window (see window_layout.h).
#include "acquisition/window/window_layout.h"

#include <algorithm>

#include "acquisition/buffers/handshake.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/display/program_display.h"
#include "acquisition/window/display_calls.h"
#include "common/control_block.h"
#include "ui/window/system_metrics.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// Sizes and places the main window, and brings plot and drawing tools in line when the window or
// screen changes. OnDisplayChange ends in ReLayout, which either redraws or rebuilds the display.
// Both use the control flags shared with the server, changed atomically because the other side may
// access them at the same time. A rebuild while the display is suspended first asks for a restart
// through this helper.
void RequestDisplayRestart(ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  auto flags = atomicControlFlags(*cb);
  // Set before the suspension is lifted, so a reader in between sees both flags rather than
  // neither.
  flags.fetch_or(ControlFlag::displayRestart);
  flags.fetch_and(static_cast<std::uint8_t>(~ControlFlag::displaySuspended));
}

}  // namespace

void SetMinimumTrackSize(const ProgramState& s, ui::MINMAXINFO& info) {
  const int frameWidth = ui::GetSystemMetrics(ui::SM_CXFRAME);
  const int frameHeight = ui::GetSystemMetrics(ui::SM_CYFRAME);
  // With a frame of 4 and characters 8 wide this is 2 * (4 + 88) + 32 = 216 pixels.
  info.ptMinTrackSize.x = 2 * (frameWidth + 11 * s.fontMaxCharWidth) + 32;
  info.ptMinTrackSize.y = 7 * s.charHeight + ui::GetSystemMetrics(ui::SM_CYMENU) + 2 * frameHeight + 2 +
                          ui::GetSystemMetrics(ui::SM_CYCAPTION);
}

void FitStatusTexts(ui::HWND window) {
  // The status line's alarm text ends at this character column (the panel's frame-rate value at 79).
  constexpr int kStatusColumns = 91;
  const int need = kStatusColumns * StatusCharWidth();
  ui::RECT client{}, outer{};
  ui::GetClientRect(window, &client);
  ui::GetWindowRect(window, &outer);
  if (client.width() >= need) return;
  // The shortfall of the client area is added to the outer width, so the frame keeps its share:
  // need 728, client 632, outer 640 gives 736. The screen width caps it, so a narrow screen may
  // still cut the text off.
  const int width = std::min(outer.width() + need - client.width(), ui::GetSystemMetrics(ui::SM_CXSCREEN));
  ui::SetWindowPos(window, 0, 0, 0, width, outer.height(), ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

void PlaceMainWindow(ProgramState& s, ui::HWND window, int showCommand) {
  if (showCommand == ui::SW_SHOWMINIMIZED || showCommand == ui::SW_MINIMIZE || showCommand == ui::SW_SHOWMINNOACTIVE) {
    s.savedPlotWidth = s.header.savedPlotWidth;
    s.savedPlotHeight = s.header.savedPlotHeight;
    if (s.driver.set_acq_header) PublishFileHeader(s);
    return;
  }
  const std::int16_t* origin = s.parameterFile.block.acquisitionWindowOrigin;
  // Only 0, 0 counts as no stored position; a window at 0, 50 is still placed.
  if (origin[0] == 0 && origin[1] == 0) return;
  ui::RECT outer{};
  ui::GetWindowRect(window, &outer);
  // The whole window on the screen where it fits; its top-left corner on it in any case.
  const int right = ui::GetSystemMetrics(ui::SM_CXSCREEN) - outer.width();
  const int bottom = ui::GetSystemMetrics(ui::SM_CYSCREEN) - outer.height();
  // The outer max must come last: a window of 1100 on a screen of 1024 gives right = -76, which
  // becomes 0 and keeps the left edge visible.
  const int x = std::max(0, std::min<int>(origin[0], right));
  const int y = std::max(0, std::min<int>(origin[1], bottom));
  ui::SetWindowPos(window, 0, x, y, 0, 0, ui::SWP_NOSIZE | ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
}

// Takes the client area's origin and works back to the outer corner by subtracting frame, caption
// and one menu row.
void KeepWindowPosition(ProgramState& s, int clientX, int clientY) {
  const int frameWidth = ui::GetSystemMetrics(ui::SM_CXFRAME);
  const int frameHeight = ui::GetSystemMetrics(ui::SM_CYFRAME);
  s.windowX = clientX - frameWidth;
  s.windowY = clientY - ui::GetSystemMetrics(ui::SM_CYCAPTION) - ui::GetSystemMetrics(ui::SM_CYMENU) - frameHeight;
  // Rounds down to a multiple of 16: 37 becomes 32.
  s.plotOriginX16 = clientX & ~15;
}

void ReLayout(ProgramState& s, ui::HWND window) {
  // Skips one call only; the next one lays out as usual.
  if (s.placementPending) {
    s.placementPending = false;  // the placement itself is the parameter file's position
    return;
  }
  if (!DisplayLayoutChanged(s, window)) {
    RedrawDisplay(s, window);
    return;
  }
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb != nullptr && (cb->controlFlags & ControlFlag::displaySuspended)) {
    RequestDisplayRestart(s);
    // While paused there is no wait for the server; the resync is noted instead and the rebuild
    // goes ahead.
    if (s.graphicsPaused) {
      s.compressorResync = true;
    } else if (s.serverStarted) {
      // The server takes the request with its next scan; a server that stopped does not. The
      // messages run meanwhile may end the program: the control block is looked up each time.
      const auto taken = [&s] {
        // A control block that has gone counts as taken, which ends the wait.
        const AcquisitionControlBlock* block = s.controlBlock();
        return block == nullptr || (block->controlFlags & ControlFlag::displayRestart) == 0;
      };
      const auto serverRuns = [&s] {
        return s.driver.GetDevProcess == nullptr || s.driver.GetDevProcess(kServerProcessSlot) > 0;
      };
      // However the wait ends, by the request being taken, the time running out or the server
      // stopping, the rebuild follows as long as the window exists.
      PumpMessagesUntil(taken, kDisplayRestartWaitMs, serverRuns);
      // A message handled during the wait may have destroyed the window.
      if (!ui::IsWindow(window)) return;
    }
  }
  RebuildDisplay(s, window);
}

void OnDisplayChange(ProgramState& s, ui::HWND window, int screenWidth) {
  // Only a new width replaces the buffer. The display is suspended and the timer stopped first, so
  // that no timer step runs while it is exchanged.
  if (screenWidth != s.screenWidth && s.buffers && s.buffers->screenBuffer()) {
    if (AcquisitionControlBlock* cb = s.controlBlock()) {
      atomicControlFlags(*cb).fetch_or(ControlFlag::displaySuspended);
    }
    if (s.settings.updateInterval != 0) ui::KillTimer(window, 1);
    // A count of 0 is passed as 1, so the buffer is never requested for nothing.
    s.buffers->recreateScreenBuffer(static_cast<std::uint32_t>(screenWidth), s.enabledCount() ? s.enabledCount() : 1);
    s.screenWidth = screenWidth;
    s.compressorResync = true;
  }
  RebuildDrawingTools(s, window);
  // Runs for an unchanged width too, where it restarts the running timer's interval.
  if (s.settings.updateInterval != 0) ui::SetTimer(window, 1, s.settings.updateInterval);
  ui::InvalidateRect(window, nullptr, true);
  ReLayout(s, window);
}

}  // namespace kx::acq
