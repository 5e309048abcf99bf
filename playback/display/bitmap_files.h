// Bitmap utilities of the playback program on the drawing layer's DIB code: colour-table sizes
// of info and core headers, the palette of a picture, a DIB from a bitmap, and the loaded
// picture of the splash window and the about box (LoadBitmapFile, PaintLoadedPicture, FreeDib).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "ui/draw/dib.h"
#include "ui/draw/draw_dc.h"
#include "ui/draw/palette.h"
#include "ui/draw/surface.h"

namespace kx::pb {

// Colour-table entries of a raw header (40-byte info or 12-byte core header): an info header's
// used-colour count when nonzero, else 2, 16 or 256 for 1, 4 or 8 bits, 0 otherwise.
int DibNumColors(std::span<const std::uint8_t> header);
// Bytes of the colour table: entries x 4 for info headers, x 3 for core headers.
int PaletteSize(std::span<const std::uint8_t> header);
// The pixel rows of a packed DIB (after the header and the colour table).
std::span<const std::uint8_t> FindDibBits(const ui::PackedDib& dib);

// A DIB from a file's bytes at a position: with a "BM" file header, or a bare DIB from there.
std::optional<ui::PackedDib> ReadDibBitmapInfo(std::span<const std::uint8_t> file, std::size_t position);
// The palette of a 40-byte-header DIB: its colour table, or the 256-colour cube for 24 bits.
std::optional<ui::Palette> CreateBIPalette(const ui::PackedDib& dib);
// A DIB of a bitmap; none without one.
std::optional<ui::PackedDib> DibFromBitmap(const ui::Surface* bitmap);

// The picture of the splash window and the about box.
struct LoadedPicture {
  bool loaded = false;
  bool paintDib = false;  // paint the DIB directly instead of the bitmap
  int backgroundMode = ui::TRANSPARENT;
  std::optional<ui::Palette> palette;
  std::optional<ui::PackedDib> dib;
  std::optional<ui::Surface> bitmap;
};

// A warning box with the text (ShowDibError).
using DibErrorReporter = std::function<void(const std::string&)>;

// 1 when the picture was loaded, else 0 (a missing file quietly; a picture without palette,
// an unreadable compressed picture or a failed bitmap after their warnings).
int LoadBitmapFile(LoadedPicture& p, const std::string& path, const DibErrorReporter& report);
void FreeDib(LoadedPicture& p);
// Paints the picture with the window origin at (x, y).
void PaintLoadedPicture(ui::DC& dc, const LoadedPicture& p, int x, int y);

}  // namespace kx::pb
