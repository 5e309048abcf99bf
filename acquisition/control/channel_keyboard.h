// The keyboard's channel work between two keys: a typed channel list, or the channel of Assign
// Channel or Assign Range being typed; whether either is under way.
#pragma once

#include <optional>

#include "acquisition/control/channel_assignment.h"
#include "acquisition/control/channel_entry.h"
#include "acquisition/program/program_state.h"
#include "ui/window/input_state.h"

namespace kx::acq {

struct ChannelKeyboard {
  std::optional<TypedChannelEntry> entry;
  std::optional<ChannelAssignment> assignment;
  std::optional<ui::CaretState> caretAway;  // the caret while the window has lost the focus
};

// The typed channel list or a channel assignment is under way.
bool ChannelKeysBusy(const ProgramState& state);
// Assign Channel or Assign Range waits for the keys of a channel.
bool ChannelBeingAssigned(const WindowState& state);

}  // namespace kx::acq
