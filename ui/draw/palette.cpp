// Logical palettes, nearest colours and the colour cube.
#include "ui/draw/palette.h"

#include <limits>

#include "ui/draw/surface.h"

namespace ui {

namespace {
// The sum is at most 3 * 255 * 255 = 195075, so an int holds it; only the order of the results
// matters, so no root is taken.
int distance2(ColorRef a, ColorRef b) {
  const int dr = int(GetRValue(a)) - int(GetRValue(b));
  const int dg = int(GetGValue(a)) - int(GetGValue(b));
  const int db = int(GetBValue(a)) - int(GetBValue(b));
  return dr * dr + dg * dg + db * db;
}

// The 20 static colours of a palette device: 10 at the start, 10 at the end.
constexpr std::array<ColorRef, 20> kStaticColours{
    RGB(0, 0, 0),       RGB(0x80, 0, 0),    RGB(0, 0x80, 0),    RGB(0x80, 0x80, 0),
    RGB(0, 0, 0x80),    RGB(0x80, 0, 0x80), RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
    RGB(0xC0, 0xDC, 0xC0), RGB(0xA6, 0xCA, 0xF0), RGB(0xFF, 0xFB, 0xF0), RGB(0xA0, 0xA0, 0xA4),
    RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0),    RGB(0, 0xFF, 0),    RGB(0xFF, 0xFF, 0),
    RGB(0, 0, 0xFF),    RGB(0xFF, 0, 0xFF), RGB(0, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};

// Scans the whole table and keeps the closest colour itself, not its index; an empty table gives
// 0.
template <typename Table>
ColorRef nearestIn(const Table& table, ColorRef c) {
  int best = std::numeric_limits<int>::max();
  ColorRef pick = 0;
  for (ColorRef t : table) {
    const int d = distance2(t, c);
    // Strictly less: of two colours equally far away, the earlier one in the table wins.
    if (d < best) {
      best = d;
      pick = t;
    }
  }
  return pick;
}
}  // namespace

// Overwrites existing entries only; the palette never grows, and what falls past its end is
// dropped. A negative `first` wraps to a huge position and is skipped until the sum comes round to
// 0: with first = -2, e[2] lands on entry 0.
void Palette::setEntries(int first, const std::vector<PaletteEntry>& e) {
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::size_t at = std::size_t(first) + i;
    if (at < entries_.size()) entries_[at] = e[i];
  }
}

ColorRef Palette::colour(int i, const DeviceCaps& caps) const {
  // An index out of range reads entry 0, so the test for an empty palette must follow: there,
  // entry 0 does not exist either.
  if (i < 0 || i >= size()) i = 0;
  if (entries_.empty()) return 0;
  const PaletteEntry& e = entries_[std::size_t(i)];
  // Red is the low byte of the device index and green the high one: peRed 5 with peGreen 1 is
  // index 261.
  if (e.peFlags & PC_EXPLICIT) return devicePaletteColour(e.peRed | (e.peGreen << 8), caps);
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

// Compares with the colours the device shows, not the stored bytes, so an explicit entry competes
// with its device colour. An empty palette gives 0, which is then no valid entry.
int Palette::nearestIndex(ColorRef c, const DeviceCaps& caps) const {
  int best = std::numeric_limits<int>::max();
  int pick = 0;
  for (int i = 0; i < size(); ++i) {
    const int d = distance2(colour(i, caps), c);
    if (d < best) {
      best = d;
      pick = i;
    }
  }
  return pick;
}

Palette colourCubePalette() {
  std::vector<PaletteEntry> e(256);
  std::uint8_t r = 0, g = 0, b = 0;
  for (PaletteEntry& p : e) {
    p = {r, g, b, 0};
    // The bytes count by wrapping at 256: red returns to 0 after 8 steps and carries into green,
    // green likewise into blue, so 8 * 8 * 4 fills the 256 entries. Entry 9 is red 32, green 32,
    // blue 0.
    r = std::uint8_t(r + 32);
    if (r == 0) {
      g = std::uint8_t(g + 32);
      if (g == 0) b = std::uint8_t(b + 64);
    }
  }
  return Palette(std::move(e));
}

const std::array<ColorRef, 16>& vgaColours() {
  static const std::array<ColorRef, 16> table{
      RGB(0, 0, 0),          RGB(0x80, 0, 0),    RGB(0, 0x80, 0),    RGB(0x80, 0x80, 0),
      RGB(0, 0, 0x80),       RGB(0x80, 0, 0x80), RGB(0, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0),
      RGB(0x80, 0x80, 0x80), RGB(0xFF, 0, 0),    RGB(0, 0xFF, 0),    RGB(0xFF, 0xFF, 0),
      RGB(0, 0, 0xFF),       RGB(0xFF, 0, 0xFF), RGB(0, 0xFF, 0xFF), RGB(0xFF, 0xFF, 0xFF)};
  return table;
}

ColorRef devicePaletteColour(int index, const DeviceCaps& caps) {
  if (caps.numColors == 2) return (index & 1) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  if (caps.sizePalette <= 0) return vgaColours()[std::size_t(index & 15)];
  const int n = caps.sizePalette;
  index = floorMod(index, n);
  if (index < 10) return kStaticColours[std::size_t(index)];
  // The last ten indices map to the second half of the static table: with n = 256, index 246 gives
  // 246 - 236 = 10 and 255 gives 19. Indices between the two halves show black.
  if (index >= n - 10) return kStaticColours[std::size_t(index - (n - 20))];
  return RGB(0, 0, 0);
}

ColorRef deviceNearestColour(ColorRef c, const DeviceCaps& caps) {
  // A palette index is no RGB value to measure a distance from, so it goes back unchanged before
  // any device rule applies.
  if (isPaletteIndex(c)) return c;
  if (caps.numColors == 2 || caps.bitsPixel == 1)
    return Surface::nearestMono(xrgbFromColorRef(c)) ? RGB(0xFF, 0xFF, 0xFF) : RGB(0, 0, 0);
  if (caps.numColors == 16) return nearestIn(vgaColours(), c);
  if (caps.sizePalette > 0) return nearestIn(kStaticColours, c);
  return c & 0x00FFFFFFu;
}

}  // namespace ui
