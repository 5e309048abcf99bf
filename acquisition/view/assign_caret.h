// The label of the waveform whose channel is being typed (Assign Channel, Assign Range): its
// channel field shows the keys typed so far in the highlighted colours, and the caret stands
// after them, so that the user sees what the assignment will take.
#pragma once

#include <optional>
#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// The keys typed for the selected waveform's channel; nothing while no assignment is under way.
std::optional<std::string> AssignTypedKeys(const ProgramState& state);
// The label's channel field during the assignment: the typed keys, padded to its three places.
std::string AssignFieldText(const std::string& typed);

// Creates a caret of one character cell after the typed keys in the selected waveform's label
// (the right label column for the second waveform of an overlapped strip), one row below the
// strip's middle, and shows it.
void PlaceAssignCaret(ProgramState& state, ui::HWND window);
// Draws the channel field as the keys typed so far leave it (the caret hidden meanwhile), then
// places the caret after them.
void TypeAssignChar(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
