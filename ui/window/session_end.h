// Internal to the window layer: the end of the session. SIGTERM (the system shuts down) and
// SIGHUP (the user's session hangs up) reach the program as WM_QUERYENDSESSION to each of its
// top-level windows, on the program's main thread: the thread that created its first top-level
// window. When every window agrees, each gets WM_ENDSESSION(TRUE) and the process then ends
// by the signal; one refusal stops the asking, the windows asked get WM_ENDSESSION(FALSE) and
// the program goes on. A process that has no window left ends at once, as without the layer.
#pragma once

namespace ui {

struct ThreadQueue;

// Called when a top-level window is created; the first call makes the calling thread the
// main thread and starts watching the signals.
void WatchSessionEnd();

// Called by message retrieval: on the main thread, runs a session end that a signal asked
// for (not again while one runs: a second signal meanwhile is part of the same request).
void RunPendingSessionEnd(ThreadQueue& queue);

}  // namespace ui
