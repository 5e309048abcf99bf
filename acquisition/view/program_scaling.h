// The selected waveform and the vertical scale of the program's channels: which waveform has
// the keyboard focus (header byte 66, 255 for none) and the channel it shows, selecting another,
// SetChannelScale with its single-step undo, moving the selected waveform, and the plot redrawn
// after a change (the live display lays itself out again at its next paint).
#pragma once

#include "acquisition/display/vertical_scaling.h"
#include "acquisition/ids/command_ids.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

struct DisplaySettings;


// The display's settings once the first paint made it; null before.
const DisplaySettings* ShownDisplay(const DisplayState& state);
// The selected waveform: -1 when none is selected or it lies beyond the waveforms of the format.
int SelectedWaveform(const ChannelTable& state);
// The channel a waveform shows, -1 for none.
int WaveformChannel(const ChannelTable& state, int waveform);
int SelectedWaveformChannel(const ProgramState& state);
// Gives waveform `k` (-1: none) the selection and makes its channel the current one, without
// the menu state and redraw that SelectWaveform adds.
void FocusWaveform(ProgramState& state, int k);
// The largest display scale of the present plot.
float CurrentMaxScale(const ProgramState& state);

// Gives waveform `k` the focus: its channel becomes the current channel, the labels are drawn
// again and the menu state follows.
void SelectWaveform(ProgramState& state, ui::HWND window, int k);

// Bounds the scale and offset; nothing when both are as they were. Otherwise the undo record
// takes the old values, Invert follows the sign and the plot is redrawn. True when it changed.
bool SetChannelScale(ProgramState& state, ui::HWND window, int channel, float scale, float offset);
// Moves the selected waveform by `pixels` (positive = up).
void MoveSelectedWaveform(ProgramState& state, ui::HWND window, int pixels);
// Restores the undo record's values when the selected channel is the one last changed.
void UndoChannelScale(ProgramState& state, ui::HWND window);
// Undo is enabled only while the selected channel is the one last changed.
void UpdateUndoItem(ProgramState& state);

// The display is laid out and drawn again at the next paint (labels, plot from the ring).
void RelayoutDisplay(ProgramState& state, ui::HWND window);

}  // namespace kx::acq
