// Tool-button images: 20 x 20 pixel pictures kept in the programs' sources as rows of letters,
// one letter a pixel, each letter a colour ('.' the button face, 'k' black, 'w' white, 'd' grey,
// 'r' red, 'm' purple, 'g' green, 'G' light green, 'b' blue, 'n' navy, 'y' yellow, 'c' cyan,
// 't' teal), and the bitmaps the buttons show them with.
#pragma once

#include <array>
#include <memory>

#include "ui/draw/bitmap_handle.h"
#include "ui/draw/surface.h"

namespace addons {

inline constexpr int kToolImageSize = 20;

struct ToolImage {
  std::array<const char*, kToolImageSize> rows;
};

// The picture as a colour surface; a letter that names no colour (or a short row) shows as the
// button face.
std::shared_ptr<ui::Surface> DrawToolImage(const ToolImage& image);
// Whether every row has 20 letters that name colours.
bool IsWellFormed(const ToolImage& image);

// The grid picture both tool bars of the add-ons use.
extern const ToolImage kGridImage;

}  // namespace addons
