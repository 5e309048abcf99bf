// Strips chosen and filled from the keyboard: a strip selected by its number or letter, channels
// typed after "=" (one strip) or ":" (a range from the strip on), and the whole strip set stepped
// forward (317) or backward (318) through the channels.
#pragma once

#include <cstdint>
#include <span>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// One typed character: `done` when the number is complete, with the channel index or -1 for
// no channel; a non-digit before the first digit is ignored.
struct TypedStep {
  bool done = false;
  int channel = -1;
};
TypedStep TypeAssignmentChar(TypedAssignment& t, unsigned character, int channels);

// Strips from `strip` on get channel, channel + 1, ... (wrapping to 0 after the last channel),
// the strips before it channel - 1, channel - 2, ... (wrapping to the last one); with no channel
// (-1) every strip gets `none`.
void AssignConsecutiveChannels(std::span<std::uint8_t> strips, int strip, int channel, int channels, int none);
// Forward (317) or backward (318) Range over the strips' `channels` (a strip showing none of them
// is stepped over): false when no strip shows one.
bool StepChannelRange(std::span<std::uint8_t> strips, int channels, bool forward);

// The window's side.
void SelectStrip(PlaybackProgram& p, ui::HWND window, int slot);
// Assign Channel (301) and Assign Range (316): typing starts when a strip is selected.
void StartTypedAssignment(PlaybackProgram& p, ui::HWND window, bool range);
// The text caret where the next typed digit goes (one character wide, one text line high); the
// window shows it again when it gets the focus back during typing.
void ShowAssignCaret(PlaybackProgram& p, ui::HWND window);
// WM_CHAR.
void OnCharInput(PlaybackProgram& p, ui::HWND window, unsigned character);
// Forward Range (317) and Backward Range (318).
void StepRange(PlaybackProgram& p, ui::HWND window, bool forward);

}  // namespace kx::pb
