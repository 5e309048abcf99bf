// Lets the thread's windows catch up while a program waits in its own code: everything the
// queue can deliver now (sent and posted messages, paints, due timers) is dispatched, without
// waiting for more. A WM_QUIT stays in the queue for the message loop.
#pragma once

namespace ui {

void ProcessMessages();

}  // namespace ui
