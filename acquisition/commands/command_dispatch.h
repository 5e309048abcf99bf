// The dispatch of the acquisition program's commands (menus, accelerators, the program's own
// posts and other processes): each id runs its unit's entry, the guarded ones after the
// password, the per-channel ones for the current channel only.
#pragma once

#include <cstdint>
#include <span>

#include "acquisition/dialogs/channel_field.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

// Runs `command` for the main window `window`: false when it has no entry (the caller passes it
// on to the default window procedure).
bool DispatchCommand(ProgramState& state, ui::HWND window, ui::UINT command);


// The count of the newest sample at scan position `position` of the sample ring: the ring holds
// whole scans of `scanChannels` samples, the newest ending just before `writeIndex`; a sample's
// low two bits are flags. 0 for a position outside the scan.
int NewestScanCount(std::span<const std::int16_t> ring, unsigned writeIndex, unsigned scanChannels,
                    unsigned position);
// The newest count of `channel` in the running acquisition's ring (0 when it is not scanned).
int NewestSampleCount(const ProgramState& state, int channel);

// How typed channel fields of the per-channel dialogs read for this device and header.
ChannelFieldRules FieldRulesOf(const ProgramState& state);

}  // namespace kx::acq
