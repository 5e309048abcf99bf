// The main window's context for exclusive-or overlays.
#include "acquisition/mouse/window_overlay.h"

#include "acquisition/view/program_display.h"
#include "ui/window/window_surface.h"

namespace kx::acq {

WindowOverlay::WindowOverlay(const ProgramState& s, ui::HWND window, int waveform)
    : window_(window), dc_(window ? ui::GetDC(window) : nullptr) {
  if (dc_ == nullptr) return;
  saved_ = dc_->saveState();
  dc_->selectClipRect(nullptr);
  ui::Pen pen;
  if (s.display) {
    // The pen turns the background into the waveform's colour: background XOR waveform.
    const DisplaySettings& st = s.display->display.settings();
    const bool second = waveform >= 0 && st.waveforms.isSecond(waveform);
    const int colour = (second ? st.colours.palette.second : st.colours.palette.first) & 15;
    const auto& table = DisplayColourTable();
    pen.colour = table[static_cast<std::size_t>(st.colours.palette.background & 15)] ^ table[static_cast<std::size_t>(colour)];
  }
  dc_->selectPen(pen);
}

WindowOverlay::~WindowOverlay() {
  if (dc_ == nullptr) return;
  dc_->restoreState(saved_);
  ui::ReleaseDC(window_, dc_);
}

}  // namespace kx::acq
