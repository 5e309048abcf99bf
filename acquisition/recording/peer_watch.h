// The watch on the processes behind the live display and the recording, run with the display
// updates (the processes are looked at twice a second). An instrument that went away (the serial
// server reports its port failed, the server itself ended, or on the Ethernet road the scan
// helper ended while it scanned) is reported once, with the device-quit alarm and a box; it is
// reported again only after it came back. A compressor that ended is reported and started again
// through the driver's launcher, and the screen buffer is handed to the new one, so that the
// live display goes on.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

void WatchAcquisitionPeers(ProgramState& state);

// True while the acquisition runs without its instrument: nothing the server should take (an
// arm, a stop, a mark) will be taken.
bool InstrumentLost(ProgramState& state);

}  // namespace kx::acq
