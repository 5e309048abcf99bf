// The driver instance at the start: the helpers a program of this instance left running when it
// ended without its shutdown (killed), the passive open of the device, and the take-over of an
// instance that other processes still hold.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Before the start touches the data file, the disk buffer or the device, while no other program
// of the instance runs: helpers (server or scan helper, compressor, disk writer) of one that
// ended without its shutdown (killed) hold its disk buffer, its data file (the disk writer first
// puts the scans still in the ring into the file) and the device until they notice and end by
// themselves. The start waits for the helpers the process table names to end and for the disk
// buffer to go, bounded by the hand-shake's leftHelpersMs. Named helpers that do not end in time
// are ended by the take-over, after its question; a disk buffer that stays (held by helpers the
// table no longer names) ends the start with message 124. 0, or -1 after the message (or when
// the user does not take the device over).
int WaitForLeftHelpers(ProgramState& state, ui::HWND window);

// Opens the device (passive for a serial instrument, the connection for an Ethernet one), with
// the take-over when another process holds the instance: 0, or -1 after its message.
int OpenDevice(ProgramState& state, ui::HWND window);

// Ends the processes that hold the driver instance (process-table slots 0 to 3), each only after
// checking that it is the process recorded there, and waits for each to end: 0, or -1 after
// error box 41 (or 124 without the right to end them).
int EndInstanceHolders(DeviceBinding& state, ui::HWND owner);

}  // namespace kx::acq
