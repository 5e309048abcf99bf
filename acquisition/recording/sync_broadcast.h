// Broadcast Sync Messages: with the option on, Record and Stop are broadcast to every top-level
// window as KivrelSlave 105 and 106, so that other running instances record and stop with this
// one. The broadcast carries this program's main window: an instance drops its own broadcast
// when it comes back, and a command that came from another instance's broadcast is run without
// being broadcast again, so two instances never bounce a command between them.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Broadcasts `command` (105 or 106) when the option is on and the command is not being run for
// another instance's broadcast; Record is not broadcast in Triggered Storage without a channel
// trigger.
void BroadcastSyncCommand(ProgramState& state, ui::UINT command);

}  // namespace kx::acq
