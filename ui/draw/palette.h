// Logical palettes: entries, nearest colour, the 256-colour cube for 24-bit pictures, and the
// colours a simulated palette or 2/16-colour device shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/draw/draw_types.h"

namespace ui {

struct DeviceCaps;

// One palette entry as a logical palette stores it (PALETTEENTRY).
struct PaletteEntry {
  std::uint8_t peRed = 0;
  std::uint8_t peGreen = 0;
  std::uint8_t peBlue = 0;
  std::uint8_t peFlags = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};
constexpr std::uint8_t PC_RESERVED = 0x01;
constexpr std::uint8_t PC_EXPLICIT = 0x02;  // peRed | peGreen << 8 is a device palette index
constexpr std::uint8_t PC_NOCOLLAPSE = 0x04;

class Palette {
 public:
  Palette() = default;
  explicit Palette(std::vector<PaletteEntry> entries) : entries_(std::move(entries)) {}

  int size() const { return int(entries_.size()); }
  const PaletteEntry& entry(int i) const { return entries_.at(std::size_t(i)); }
  const std::vector<PaletteEntry>& entries() const { return entries_; }
  void setEntries(int first, const std::vector<PaletteEntry>& e);

  // The colour an entry shows on a device (an explicit entry reads the device palette).
  ColorRef colour(int i, const DeviceCaps& caps) const;
  // Index of the entry nearest to a colour (GetNearestPaletteIndex), by squared distance;
  // ties keep the lowest index.
  int nearestIndex(ColorRef c, const DeviceCaps& caps) const;

 private:
  std::vector<PaletteEntry> entries_;
};

// 256 entries spread over the RGB cube: red 0..224 in steps of 32 changing fastest, then green
// in steps of 32, then blue in steps of 64 (the palette of a 24-bit picture without table).
Palette colourCubePalette();

// The 16 colours of a 16-colour display and the static colours of a palette device.
const std::array<ColorRef, 16>& vgaColours();
ColorRef devicePaletteColour(int index, const DeviceCaps& caps);

// The colour a device shows for a requested colour (GetNearestColor): itself on a true-colour
// device, black or white on a 2-colour device, the nearest of the 16 on a 16-colour device.
ColorRef deviceNearestColour(ColorRef c, const DeviceCaps& caps);

}  // namespace ui
