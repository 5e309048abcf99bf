// Lets the thread's windows catch up while a program waits in its own code.
//   ProcessMessages: everything the queue can deliver now (sent and posted messages, paints, due
//   timers) is dispatched, without waiting for more. A WM_QUIT stays in the queue for the
//   message loop.
//   PaintWindows: only the paints. The host presents what changed and each window of the
//   thread that waits for a paint gets its WM_PAINT; input, posted messages, timers and
//   session ends stay queued. For a program that waits on another process in the middle of a
//   change of its own state, where a command or a close must not run yet.
#pragma once

namespace ui {

void ProcessMessages();
void PaintWindows();

}  // namespace ui
