// The live link in the window: Enable Live Display (905), Enable and Disable Kivrel/XL (918,
// 919), the link made or ended when a file opens, the view published again whenever what it
// shows changed (cursor, time marker, compression, strips, pane), and the link ended with the
// program.
#pragma once

#include <cstdint>
#include <vector>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Commands 905, 918 and 919; 0.
int LiveLinkCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The published image of the view as it is now.
std::vector<std::uint8_t> LiveViewImage(const PlaybackProgram& p);
// Publishes the view when the link is active and the image changed.
void PublishLiveView(PlaybackProgram& p);
// After a file opened: a packed file ends an active link, any other is published; without a
// link, one is made when it is wanted and the file is not packed.
void LiveLinkAfterOpen(PlaybackProgram& p, ui::HWND window);
// The program ends: the header withdrawn and the library let go.
void EndLiveLink(PlaybackProgram& p);

// Registers the texts of the live link's messages.
void RegisterLiveLinkStrings();

}  // namespace kx::pb
