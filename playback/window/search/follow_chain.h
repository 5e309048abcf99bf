// Follow mode ("-A"): autoscroll at the end of the data, and the chain of recordings. A
// recording still being written is re-read at its end; at the end of a finished one the next
// recording, named in AUTORCRD.INI by the acquisition program, is opened. The chain's waits run
// on a timer so that the window goes on handling its messages: 1000 ms before the name is read,
// then up to 20 retries 100 ms apart while the new file is missing, has no data yet or started
// before the one left. When none opens, the file left is opened again.
#pragma once

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr ui::UINT kFollowTimer = 3;
inline constexpr ui::UINT kFollowFirstWait = 1000, kFollowRetryWait = 100;
inline constexpr int kFollowRetries = 20;

// A line right found nothing more to the right while autoscroll runs.
void AutoscrollAtEnd(PlaybackProgram& p, ui::HWND window);
// Leaves the current recording for the next one: autoscroll stops, the file is closed, the
// first wait starts. A setting changed since the file last held it (or a calibration typed into
// the open Engineering Unit Settings) is offered for saving first; Cancel stays on the file.
void StartFollowChain(PlaybackProgram& p, ui::HWND window);
// The follow timer: one attempt to open the next recording.
void ContinueFollowChain(PlaybackProgram& p, ui::HWND window);
// A file opened by the user ends a chain under way.
void CancelFollowChain(PlaybackProgram& p, ui::HWND window);

}  // namespace kx::pb
