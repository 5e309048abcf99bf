// A device context on the main window for exclusive-or overlays: unclipped, with the
// exclusive-or pen of a waveform's colour group selected, and given back with its state as it
// was (the window's context is its own and keeps its pens and clip between uses).
#pragma once

#include "acquisition/program/program_state.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

class WindowOverlay {
 public:
  // `waveform` chooses the colour group (the second one for odd waveforms of overlapped
  // formats); -1 the first.
  WindowOverlay(const ProgramState& state, ui::HWND window, int waveform);
  ~WindowOverlay();
  WindowOverlay(const WindowOverlay&) = delete;
  WindowOverlay& operator=(const WindowOverlay&) = delete;

  explicit operator bool() const { return dc_ != nullptr; }
  ui::DC& dc() { return *dc_; }

 private:
  ui::HWND window_;
  ui::DC* dc_;
  ui::DC::State saved_{};
};

}  // namespace kx::acq
