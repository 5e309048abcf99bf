// The playback program's main window: the class PlaybackWClass, the window procedure with the
// program's exception frame (exceptions 2 and 8 end the program with their code), the message
// table (sizing, painting, keys, wheel, focus, timers, scroll bars, closing) and the registered
// messages KivrelSync, KivrelCmd and KivrelTime with which playback windows follow each other.
#pragma once

#include <cstdint>
#include <functional>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Posted to end the program after an exception raised inside a dialog or box.
inline constexpr ui::UINT kMsgEndPlayback = 0x0400 + 0x101;

// 0, or -1 after the class could not be registered.
int RegisterPlaybackClass();

ui::LRESULT PlaybackWndProc(ui::HWND window, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam);

ui::LRESULT RunInExceptionFrame(PlaybackProgram& p, ui::HWND window, ui::UINT message,
                                const std::function<ui::LRESULT()>& body);

// The wheel: the delta taken from the accumulator; the signed number of scroll steps for
// `lines` wheel lines and a waveform area whose right edge is at `rightEdge` (0 while the
// magnitude stays below 120 or there are no wheel lines); the remainder is kept.
int WheelSteps(int& accumulator, int delta, int lines, int rightEdge);

// KivrelSync's receiver: the target scan for the 64-bit time.
std::int64_t ReceiveSync(PlaybackProgram& p, ui::HWND window, std::uint64_t time);
// KivrelCmd's receiver.
void ReceiveCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);
// KivrelTime's receiver.
void ReceiveTimeRequest(PlaybackProgram& p, ui::HWND window, ui::HWND requester, ui::LPARAM kind);

}  // namespace kx::pb
