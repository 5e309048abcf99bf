// The end of the Qt host's wait where Qt's loop runs on glib's main context: a source of that
// context, ready once the wait's time has passed. Setting its time costs nothing, where a Qt
// timer started for every wait is registered, sent as an event through the application and
// stopped again.
#pragma once

#include <cstdint>

namespace ui::qthost {

struct WaitEnd;

// The source, attached to the context Qt's loop on this thread runs on; null where Qt's loop
// does not run on glib's main context (the host then ends its waits with a Qt timer).
WaitEnd* AttachWaitEnd();
void DetachWaitEnd(WaitEnd* end);
// The loop's wait ends `ms` milliseconds from now, not before (0xFFFFFFFF: only by an event).
void EndWaitIn(WaitEnd* end, std::uint32_t ms);

}  // namespace ui::qthost
