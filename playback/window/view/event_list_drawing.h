// Drawing of the Event Markers list's lines and heading in character cells: the fixed part of a
// line (number, times, percentage, date and time) is laid out by character position, so every
// character is drawn at the left edge of its own cell of one width. The columns then start at
// the same x in every row and under the heading whatever the widths of the font's glyphs.
#pragma once

#include <string>

#include "ui/draw/draw_dc.h"

namespace kx::pb {

// The width of one character cell in the context's font: the widest of the characters the
// fixed part uses, at least the font's average character width.
int EventListCellWidth(const ui::DC& dc);

// Draws `line` with its top-left at (x, y): its first `prefix` characters one per cell, the rest
// (the comment) as one text from the cell after them.
void DrawEventListLine(ui::DC& dc, int x, int y, const std::string& line, int prefix, int cell);

// Draws the heading with every word starting at the cell of its first character.
void DrawEventListHeading(ui::DC& dc, int x, int y, const std::string& heading, int cell);

}  // namespace kx::pb
