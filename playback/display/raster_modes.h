// The playback display's colours: the current palette's four indices, and for each waveform
// colour its drawing mode (OR, AND or exclusive-or) with the drawing colour, the column
// transfer, the erase operation and the erase brush, so that a trace can be laid over the grid
// and taken off again with single raster operations. The palette table and the mode rules are
// the ones the acquisition's display uses (common/display_colours).
#pragma once

#include <array>

#include "common/display_colours/drawing_colours.h"
#include "common/display_colours/palettes.h"
#include "ui/draw/draw_rop.h"
#include "ui/draw/draw_types.h"
#include "ui/draw/palette.h"
#include "ui/draw/surface.h"

namespace kx::pb {

enum class DrawMode { Or, And, Xor };

struct ColourMode {
  DrawMode mode = DrawMode::Xor;
  int drawColour = 0;          // index the column image's 0 bits are drawn in
  int waveformColour = 0;      // the palette's index of the waveform
  ui::Rop3 transfer = ui::SRCINVERT;
  ui::Rop3 columnTransfer = ui::SRCINVERT;  // plain copy when neither grid nor annotations show
  ui::Rop3 erase = 0;          // pattern operation that removes a trace (layered modes)
  int eraseBrush = 0;          // colour index of the erase brush
  bool plainCopy() const { return columnTransfer == ui::SRCCOPY || columnTransfer == ui::NOTSRCCOPY; }
};

struct RasterModes {
  int palette = 0;
  bool twoColour = false;
  bool swapGreys = false;
  int background = 15;
  int grid = 0;
  int statusText = 0;
  std::array<ColourMode, 2> colour{};  // 0: first waveform colour (even slots), 1: second
  std::array<int, 2> xorPen{};         // background XOR each waveform colour (cursor lines)
  int waveformPen = 0;                 // the first waveform colour
  bool xorMode() const { return colour[0].mode == DrawMode::Xor; }
  bool layered() const { return !xorMode(); }
};

// ApplyPaletteColors, ComputeRasterModes and CreateDisplayPens in one step.
RasterModes ComputeRasterModes(const PaletteTable& table, int palette, const ui::DeviceCaps& caps,
                               bool gridOrAnnotations);
// The first colour's column transfer: its drawing operation while the grid or user annotations
// are in the tile under the traces, else a plain copy of the whole column.
void SetColumnTransfers(RasterModes& m, bool gridOrAnnotations);

// The display colour of an index (0x00BBGGRR).
ui::ColorRef IndexColour(int index);

// The 16-entry logical palette of a device: black and white on two colours, the table colours
// on true-colour devices and those with fewer than 16 colours, else explicit device entries.
ui::Palette CreateDisplayPalette(const ui::DeviceCaps& caps);

}  // namespace kx::pb
