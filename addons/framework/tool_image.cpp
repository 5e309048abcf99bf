// Tool-button images (see tool_image.h).
#include "addons/framework/tool_image.h"

#include <cstring>

namespace addons {
namespace {

// Turns pictures written as rows of letters into 32-bit colour surfaces and checks that such
// pictures are complete. One table pairs letters with colours, and a linear lookup over it serves
// both sides. Drawing paints the button face wherever the lookup or the row gives nothing, while
// the check refuses a picture with such a gap.
struct Letter {
  char letter;
  std::uint32_t xrgb;
};
// '.' must stay the first entry, because DrawToolImage takes kLetters[0] as its fallback colour.
constexpr Letter kLetters[] = {
    {'.', 0xC0C0C0}, {'k', 0x000000}, {'w', 0xFFFFFF}, {'d', 0x808080}, {'r', 0xFF0000}, {'m', 0x800080},
    {'g', 0x008000}, {'G', 0x00FF00}, {'b', 0x0000FF}, {'n', 0x000080}, {'y', 0xFFFF00}, {'c', 0x00FFFF},
    {'t', 0x008080},
};

const Letter* Find(char c) {
  for (const Letter& l : kLetters)
    if (l.letter == c) return &l;
  return nullptr;
}

}  // namespace

std::shared_ptr<ui::Surface> DrawToolImage(const ToolImage& image) {
  auto surface = std::make_shared<ui::Surface>(ui::Surface::colour(kToolImageSize, kToolImageSize));
  for (int y = 0; y < kToolImageSize; ++y) {
    const char* row = image.rows[static_cast<std::size_t>(y)];
    // A null row counts as length 0 and is painted wholly in the fallback colour; the length also
    // keeps x from reading past the end of a short row.
    const std::size_t length = row ? std::strlen(row) : 0;
    for (int x = 0; x < kToolImageSize; ++x) {
      const Letter* l = static_cast<std::size_t>(x) < length ? Find(row[x]) : nullptr;
      surface->row32(y)[x] = l ? l->xrgb : kLetters[0].xrgb;
    }
  }
  return surface;
}

bool IsWellFormed(const ToolImage& image) {
  for (const char* row : image.rows) {
    // Also refuses a row longer than 20 letters, whose surplus DrawToolImage would ignore.
    if (!row || std::strlen(row) != kToolImageSize) return false;
    for (const char* c = row; *c; ++c)
      if (!Find(*c)) return false;
  }
  return true;
}

// Black lines on rows and columns 2, 7, 12 and 17 enclose nine white cells of 4 x 4 pixels.
const ToolImage kGridImage = {{
    "....................",
    "....................",
    "..kkkkkkkkkkkkkkkk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kkkkkkkkkkkkkkkk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kkkkkkkkkkkkkkkk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kwwwwkwwwwkwwwwk..",
    "..kkkkkkkkkkkkkkkk..",
    "....................",
    "....................",
}};
}  // namespace addons
