// The status texts around the live display: the two panel lines above the plot (display mode,
// remote modes, channels, rate and compression labels, storage percentage, frame-rate or gap
// field) and the status line below it (per-channel rate label, recording state, the storing mark,
// the alarm text). The texts are a function of the program state; the panel draws them with the
// status font in character cells, all of them at a paint and afterwards only a field whose text
// changed (the display update and the alarm handling ask for that).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/display/display_geometry.h"
#include "acquisition/program/program_state.h"
#include "acquisition/program/status_state.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

inline constexpr int kStatusLine = 2;  // the line below the plot; 0 and 1 are the panel lines

struct StatusField {
  int line = 0;
  int column = 0;
  std::string text;
  bool operator==(const StatusField&) const = default;
};

// The 34-character alarm text: index alarmSound + 2 when the alarm is a device quit.
std::string AlarmText(const AlarmState& alarm);

// The recording state: "WAIT     " while Stop or Record waits for the storage to end, else
// "RECORD" while storing, else "SET-UP   " without a file, "FILE FULL" after a full file or a
// disk writer error, else "STBY     ".
std::string RecordStateText(const ProgramState& state);

// The channel field: the channel count ("%-3d"), or for the families that scan a free list the
// enabled channels ("1,2I,5D": 'I' after a special input, 'D' after a channel shown as digital),
// followed by " Ch:" and the current channel while a channel is being assigned.
std::string ChannelsFieldText(const ProgramState& state);

// Every field of the panel and the status line for the program state, in drawing order.
std::vector<StatusField> StatusFields(const ProgramState& state);

// Draws `fields` at their character cells of `layout` (line 0 and 1 at the top, the status line
// below the plot) in `text` on `background`.
void DrawStatusFields(ui::DC& dc, const PlotLayout& layout, const std::shared_ptr<const ui::Font>& font,
                      ui::ColorRef text, ui::ColorRef background, const std::vector<StatusField>& fields);

// At a paint: every field, remembered as drawn.
void PaintStatusPanel(ProgramState& state, ui::DC& dc);
// Draws the fields whose text changed since they were last drawn (a shorter text blanks the rest
// of the old one), and those drawn over them.
void RedrawStatusPanel(ProgramState& state, ui::DC& dc);
// RedrawStatusPanel on the main window (nothing before the first paint).
void UpdateStatusPanel(ProgramState& state);

}  // namespace kx::acq
