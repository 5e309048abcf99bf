// What Exit/Enter Split keeps of the lower pane: the XY pane's size for each waveforms-per-strip
// value (one or two; a spectrum's size is the spectrum pane's own memory), and the screen-format
// word that was in use before the pane was shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kx::pb {

struct SplitPaneMemory {
  std::array<int, 2> xySize{0, 0};  // 0: none remembered yet (the file's stored size serves)
  std::optional<std::uint16_t> formatBeforePane;
};

}  // namespace kx::pb
