// Device-independent bitmaps (packed DIBs) and BMP files.
//
// A packed DIB is one block: a 40-byte BITMAPINFOHEADER, the colour table, then the pixel rows,
// bottom-up (top-down when the height is negative), each padded to 4 bytes.
//
// BITMAPINFOHEADER (little-endian):
//   off size field            meaning
//     0   4  biSize           40 (a 12-byte BITMAPCOREHEADER is widened to this on reading)
//     4   4  biWidth          pixels
//     8   4  biHeight         rows; > 0 bottom-up
//    12   2  biPlanes         1
//    14   2  biBitCount       1, 4, 8 or 24
//    16   4  biCompression    0 BI_RGB, 1 BI_RLE8, 2 BI_RLE4
//    20   4  biSizeImage      bytes of pixel data (0 allowed for BI_RGB)
//    24   8  pixels per metre x, y
//    32   4  biClrUsed        colour-table entries (0 = 2^bits for 1/4/8 bits)
//    36   4  biClrImportant
// A BMP file puts a 14-byte header before it: "BM", u32 file size, u32 0, u32 offset of the
// pixel data. Example: a 2 x 1 24-bit file is 42 4D 3E 00 00 00 00 00 00 00 36 00 00 00,
// then 28 00 00 00 02 00 00 00 01 00 00 00 01 00 18 00 ..., then 8 bytes of pixels (6 + 2 pad).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ui/draw/palette.h"
#include "ui/draw/surface.h"

namespace ui {

class DC;

#pragma pack(push, 1)
struct BitmapInfoHeader {
  std::uint32_t biSize = 40;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 1;
  std::uint16_t biBitCount = 0;
  std::uint32_t biCompression = 0;
  std::uint32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::uint32_t biClrUsed = 0;
  std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(offsetof(BitmapInfoHeader, biBitCount) == 14);
static_assert(offsetof(BitmapInfoHeader, biCompression) == 16);
static_assert(offsetof(BitmapInfoHeader, biSizeImage) == 20);
static_assert(offsetof(BitmapInfoHeader, biClrUsed) == 32);

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr int DIB_RGB_COLORS = 0;  // colour table holds RGBQUADs (blue, green, red, 0)
constexpr int DIB_PAL_COLORS = 1;  // colour table holds 16-bit indices into the selected palette

// Entries of the colour table of a 40-byte header (biClrUsed, or 2/16/256 for 1/4/8 bits).
int DibNumColors(const BitmapInfoHeader& h);
// Bytes of the colour table (4 per entry).
int DibPaletteSize(const BitmapInfoHeader& h);
// Bytes of one unpacked pixel row and of the whole image.
int DibRowBytes(int width, int bitCount);
std::uint32_t DibImageSize(const BitmapInfoHeader& h);

class PackedDib {
 public:
  PackedDib() = default;
  explicit PackedDib(std::vector<std::uint8_t> block) : block_(std::move(block)) {}

  BitmapInfoHeader header() const;
  std::span<const std::uint8_t> colourTable() const;
  std::span<std::uint8_t> colourTable();
  std::span<const std::uint8_t> bits() const;
  const std::vector<std::uint8_t>& block() const { return block_; }
  bool empty() const { return block_.size() < sizeof(BitmapInfoHeader); }
  int width() const { return header().biWidth; }
  int height() const { return header().biHeight < 0 ? -header().biHeight : header().biHeight; }

  // Replaces the colour table by 16-bit palette indices 0, 1, 2 ... (drawn with DIB_PAL_COLORS).
  void useIndexColourTable();

 private:
  std::vector<std::uint8_t> block_;
};

// A surface as a packed DIB: 24 bits per pixel for colour surfaces, 1 bit with a black/white
// table for monochrome ones.
PackedDib DibFromBitmap(const Surface& s);

// Reads a DIB from the bytes of a BMP file (with or without the 14-byte file header; 40- or
// 12-byte info header; BI_RGB, BI_RLE8, BI_RLE4; 1, 4, 8 or 24 bits). None on any fault.
std::optional<PackedDib> ReadDib(std::span<const std::uint8_t> file);
std::optional<PackedDib> ReadDibFile(const std::string& path);
// The BMP file bytes of a DIB, and writing them.
std::vector<std::uint8_t> BmpFileBytes(const PackedDib& dib);
bool WriteBmpFile(const std::string& path, const PackedDib& dib);

// The palette of a DIB: its colour table, or the 256-colour cube for 24 bits. None otherwise.
std::optional<Palette> CreateDibPalette(const PackedDib& dib);

// Decodes the pixels (RLE included) to a colour surface. With DIB_PAL_COLORS the table's
// indices are looked up in `palette` (entry 0 when missing).
std::optional<Surface> SurfaceFromDib(const PackedDib& dib, int usage = DIB_RGB_COLORS,
                                      const Palette* palette = nullptr,
                                      const DeviceCaps* caps = nullptr);

// Draws part of a DIB stretched onto a rectangle of the context (nearest pixel), with the
// palette selected in it for DIB_PAL_COLORS. As for any bottom-up DIB, the source y is counted
// from the bottom row: the source rows are [height - sy - sh, height - sy) of the picture.
// Returns the number of rows drawn, 0 on failure.
int StretchDIBits(DC& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const PackedDib& dib, int usage, std::uint32_t rop);

}  // namespace ui
