// The program's logo bitmap (VORNA361.BMP in the program's folder) for the about box and the
// splash window: loading it with its palette, drawing it, and the path of a file in the
// program's folder. Reading and decoding BMP files is the drawing layer's (ui/draw/dib.h).
//
// A file that cannot be opened or whose header cannot be read ends the load quietly; a damaged
// compressed image is reported ("Could not load RLE!") and dropped; a damaged uncompressed image
// leaves the logo loaded without bits, so nothing is painted. Nothing is ever drawn from a
// half-read image.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ui/draw/dib.h"
#include "ui/draw/draw_dc.h"

namespace kx::acq {

inline constexpr char kLogoFileName[] = "VORNA361.BMP";

struct LogoState {
  bool loaded = false;
  std::shared_ptr<ui::Palette> palette;
  std::optional<ui::Surface> deviceBitmap;  // the image as the screen shows it
  ui::PackedDib dib;                        // header and colour table (and bits when read)
  bool hasBits = false;
  ui::Rect selection{};                     // empty: nothing selected
};

// Loads the logo from `path` (a previous logo is freed first); true when it was loaded.
bool LoadBitmapFile(LogoState& logo, const std::string& path);
void FreeLogo(LogoState& logo);
// Draws the logo with its top-left at (0, 0) of a context whose window origin is set to
// (xOrigin, yOrigin), then the selection rectangle with its size.
void DrawDib(ui::DC& dc, LogoState& logo, int xOrigin, int yOrigin);

// `name` in the folder of `programPath` (everything after the last '\\', '/' or ':' replaced);
// the folder followed by "?" when the program's path leaves fewer than 13 characters under 260.
std::string GetProgramDirFile(const std::string& programPath, const std::string& name);

}  // namespace kx::acq
