// Packed DIBs: conversion from surfaces, BMP reading (RLE included) and writing, decoding.
#include "ui/draw/dib.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "ui/draw/draw_dc.h"

namespace ui {

namespace {

// Converts pictures between BMP bytes, surfaces and one packed memory layout: a 40-byte header, a
// colour table of 4-byte entries, then the pixel data. ReadDib brings file bytes into that layout
// and DibFromBitmap builds it from a surface, while BmpFileBytes puts a file header in front of
// it. SurfaceFromDib goes the other way in two passes: it decodes pixel indices into the surface's
// own 32-bit rows, then replaces them by colours. Table and bits are located from the header at
// each access, so header and block must agree.
constexpr std::size_t kFileHeaderSize = 14;
// Largest picture accepted (16M pixels, 4096 x 4096): a few bytes of run-length data could
// otherwise claim any size.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 24;

// The top byte is made unsigned before the shift, since 128 or more shifted by 24 does not fit a
// signed int.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(std::uint8_t(x >> (8 * i)));
}

std::vector<std::uint8_t> headerBytes(const BitmapInfoHeader& h) {
  std::vector<std::uint8_t> v(sizeof h);
  std::memcpy(v.data(), &h, sizeof h);
  return v;
}

// Pixel indices (or 24-bit values) of an image, decoded into the rows of the surface that
// will hold the colours; rows are addressed bottom-up as the file stores them.
struct Indexed {
  Surface& s;
  int w, h;
  // Pixels outside the picture are dropped here, so the decoders may run past an edge. The row is
  // flipped too: with h = 10, stored row 0 lands in surface row 9.
  void set(int x, int yBottomUp, std::uint32_t v) {
    if (x >= 0 && x < w && yBottomUp >= 0 && yBottomUp < h) s.row32(h - 1 - yBottomUp)[x] = v;
  }
};

// Run-length decoding of BI_RLE8 (nibbles = false) and BI_RLE4 (nibbles = true). Runs that
// leave the picture are cut; a stream that ends early leaves the rest 0.
void decodeRle(std::span<const std::uint8_t> d, bool nibbles, Indexed& out) {
  int x = 0, y = 0;
  std::size_t i = 0;
  while (i + 1 < d.size() && y < out.h) {
    const int count = d[i], value = d[i + 1];
    i += 2;
    if (count > 0) {
      // A nibble run alternates its two values, high one first: 05 4A gives 4, A, 4, A, 4. x does
      // not wrap at the right edge; the surplus is dropped until an end-of-line code resets x.
      for (int k = 0; k < count; ++k)
        out.set(x++, y, nibbles ? std::uint32_t((k & 1) ? (value & 15) : (value >> 4)) : std::uint32_t(value));
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of picture
      break;
    } else if (value == 2) {  // delta
      // The offsets count from the current position, not from the start of the line, and the
      // pixels passed over stay unwritten.
      if (i + 1 >= d.size()) break;
      x += d[i];
      y += d[i + 1];
      i += 2;
    } else {  // absolute run of `value` pixels, padded to a 16-bit boundary
      const std::size_t bytes = nibbles ? std::size_t((value + 1) / 2) : std::size_t(value);
      // A run whose data is cut short is dropped whole and ends the decoding.
      if (i + bytes > d.size()) break;
      for (int k = 0; k < value; ++k) {
        const std::uint8_t b = d[i + std::size_t(nibbles ? k / 2 : k)];
        out.set(x++, y, nibbles ? std::uint32_t((k & 1) ? (b & 15) : (b >> 4)) : b);
      }
      // Five nibble pixels take 3 bytes, so 4 are skipped; without the pad byte the following
      // codes would be read one byte off.
      i += bytes + (bytes & 1);
    }
  }
}

// Does no bounds check on d: the caller must first make sure that it holds DibImageSize bytes, as
// SurfaceFromDib does.
void decodeRows(std::span<const std::uint8_t> d, int bitCount, bool topDown, Indexed& out) {
  const std::size_t stride = std::size_t(DibRowBytes(out.w, bitCount));
  for (int r = 0; r < out.h; ++r) {
    const std::uint8_t* row = d.data() + std::size_t(r) * stride;
    // set flips the row again, so top-down rows are numbered backwards here: stored row 0 of 10
    // becomes 9 and ends in surface row 0.
    const int yb = topDown ? out.h - 1 - r : r;
    for (int x = 0; x < out.w; ++x) {
      std::uint32_t v = 0;
      switch (bitCount) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 7 - 2 = 5.
        case 1: v = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
        case 4: v = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4); break;
        case 8: v = row[x]; break;
        default: v = std::uint32_t(row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16)); break;
      }
      out.set(x, yb, v);
    }
  }
}

// ReadDib and SurfaceFromDib both call this before they compute sizes from the header. The pixel
// limit also keeps the int product in DibRowBytes in range, at most 2^24 * 24 bits.
bool validHeader(const BitmapInfoHeader& h) {
  const int b = h.biBitCount;
  if (h.biSize != 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1) return false;
  if (b != 1 && b != 4 && b != 8 && b != 24) return false;
  // Run-length pictures must be bottom-up, because decodeRle has no handling for the other row
  // order.
  if (h.biCompression == BI_RLE8 && (b != 8 || h.biHeight < 0)) return false;
  if (h.biCompression == BI_RLE4 && (b != 4 || h.biHeight < 0)) return false;
  if (h.biCompression > BI_RLE4) return false;
  // Widened before the sign change, because the lowest 32-bit height has no positive counterpart
  // in 32 bits.
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  return std::int64_t(h.biWidth) * rows <= kMaxPixels;
}

}  // namespace

int DibNumColors(const BitmapInfoHeader& h) {
  // A count in the header wins over the bit count, even for 24-bit pictures, whose bits then start
  // after that table.
  if (h.biClrUsed != 0) return int(std::min<std::uint32_t>(h.biClrUsed, 256));
  switch (h.biBitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}
int DibPaletteSize(const BitmapInfoHeader& h) { return DibNumColors(h) * 4; }
// Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so 16
// bytes.
int DibRowBytes(int width, int bitCount) { return ((width * bitCount + 31) / 32) * 4; }
std::uint32_t DibImageSize(const BitmapInfoHeader& h) {
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  return std::uint32_t(std::int64_t(DibRowBytes(h.biWidth, h.biBitCount)) * rows);
}

BitmapInfoHeader PackedDib::header() const {
  BitmapInfoHeader h;
  if (!empty()) std::memcpy(&h, block_.data(), sizeof h);
  return h;
}
// The block must already hold the header and the whole table, since subspan does not check its
// range; the same goes for bits().
std::span<const std::uint8_t> PackedDib::colourTable() const {
  return std::span<const std::uint8_t>(block_).subspan(40, std::size_t(DibPaletteSize(header())));
}
std::span<std::uint8_t> PackedDib::colourTable() {
  return std::span<std::uint8_t>(block_).subspan(40, std::size_t(DibPaletteSize(header())));
}
std::span<const std::uint8_t> PackedDib::bits() const {
  return std::span<const std::uint8_t>(block_).subspan(40 + std::size_t(DibPaletteSize(header())));
}

// Replaces the colours by the 16-bit palette indices 0, 1, 2 and so on, the form SurfaceFromDib
// reads for DIB_PAL_COLORS. They fill only the first half of the table (index 3 sits in bytes 6
// and 7); its size stays the same, so the bits do not move.
void PackedDib::useIndexColourTable() {
  std::span<std::uint8_t> t = colourTable();
  const int n = DibNumColors(header());
  std::fill(t.begin(), t.end(), 0);
  for (int i = 0; i < n; ++i) {
    t[std::size_t(2 * i)] = std::uint8_t(i & 0xFF);
    t[std::size_t(2 * i + 1)] = std::uint8_t(i >> 8);
  }
}

PackedDib DibFromBitmap(const Surface& s) {
  BitmapInfoHeader h;
  h.biWidth = s.width();
  h.biHeight = s.height();
  h.biBitCount = s.isMono() ? 1 : 24;
  h.biSizeImage = DibImageSize(h);
  std::vector<std::uint8_t> block = headerBytes(h);
  if (s.isMono()) {
    // Entry 0 is black and entry 1 white, so a set bit of the surface becomes white.
    for (std::uint8_t b : {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}) block.push_back(b);
  }
  const std::size_t stride = std::size_t(DibRowBytes(h.biWidth, h.biBitCount));
  const std::size_t base = block.size();
  // The zero fill is needed: mono pixels are only ORed in, and the padding bytes are not written
  // later.
  block.resize(base + stride * std::size_t(s.height()), 0);
  for (int y = 0; y < s.height(); ++y) {
    std::uint8_t* row = block.data() + base + std::size_t(s.height() - 1 - y) * stride;
    for (int x = 0; x < s.width(); ++x) {
      if (s.isMono()) {
        if (s.bit(x, y)) row[x >> 3] |= std::uint8_t(0x80 >> (x & 7));
      } else {
        const std::uint32_t p = s.row32(y)[x];
        row[3 * x] = std::uint8_t(p);
        row[3 * x + 1] = std::uint8_t(p >> 8);
        row[3 * x + 2] = std::uint8_t(p >> 16);
      }
    }
  }
  return PackedDib(std::move(block));
}

std::optional<PackedDib> ReadDib(std::span<const std::uint8_t> f) {
  std::size_t at = 0;
  std::optional<std::size_t> bitsOffset;
  // A bare DIB is accepted as well. It cannot be mistaken for a file, as its first byte is the
  // header size, 12 or 40, and not 'B'.
  if (f.size() >= kFileHeaderSize && f[0] == 'B' && f[1] == 'M') {
    bitsOffset = le32(f.data() + 10);
    at = kFileHeaderSize;
  }
  if (f.size() < at + 12) return std::nullopt;
  BitmapInfoHeader h;
  const std::uint32_t size = le32(f.data() + at);
  bool core = false;
  if (size == 12) {
    core = true;
    // The short header has 16-bit fields; they are widened into h, so the block gets a 40-byte
    // header in either case.
    h.biWidth = le16(f.data() + at + 4);
    h.biHeight = le16(f.data() + at + 6);
    h.biPlanes = le16(f.data() + at + 8);
    h.biBitCount = le16(f.data() + at + 10);
  } else if (size == 40) {
    if (f.size() < at + 40) return std::nullopt;
    std::memcpy(&h, f.data() + at, 40);
  } else {
    return std::nullopt;
  }
  at += size;
  if (!validHeader(h)) return std::nullopt;
  if (h.biSizeImage == 0 && h.biCompression == BI_RGB) h.biSizeImage = DibImageSize(h);
  // A count of 0 (or beyond a table's 256 entries) is the bit count's; 24-bit pictures have no
  // table unless their count names one, which then stands before the bits.
  if (h.biClrUsed == 0 || h.biClrUsed > 256) h.biClrUsed = std::uint32_t(DibNumColors(BitmapInfoHeader{40, 0, 0, 1, h.biBitCount}));
  // The count in h is settled by now and goes into the block with it, so later lookups find the
  // same table size.
  const int colours = DibNumColors(h);
  // Short headers come with 3-byte entries; the copy below adds a zero byte to give the table its
  // single 4-byte form.
  const std::size_t entry = core ? 3 : 4;
  if (f.size() < at + std::size_t(colours) * entry) return std::nullopt;
  std::vector<std::uint8_t> block = headerBytes(h);
  for (int i = 0; i < colours; ++i) {
    const std::uint8_t* e = f.data() + at + std::size_t(i) * entry;
    block.insert(block.end(), {e[0], e[1], e[2], 0});
  }
  at += std::size_t(colours) * entry;
  // The file may leave a gap between table and bits; following its offset closes that gap in the
  // block.
  if (bitsOffset) at = *bitsOffset;
  // Must come before the subtractions below, which are unsigned and would wrap.
  if (at > f.size()) return std::nullopt;
  std::size_t image = h.biSizeImage;
  if (image == 0) image = f.size() - at;  // compressed data without a size: the rest of the file
  // For uncompressed rows the computed size replaces the one in the header, since decodeRows
  // depends on full rows.
  if (h.biCompression == BI_RGB) image = DibImageSize(h);
  if (f.size() - at < image) return std::nullopt;  // short file
  block.insert(block.end(), f.begin() + std::ptrdiff_t(at), f.begin() + std::ptrdiff_t(at + image));
  BitmapInfoHeader fixed = h;
  fixed.biSizeImage = std::uint32_t(image);
  // The block received its header before the image size was known, so the header is written again.
  std::memcpy(block.data(), &fixed, 40);
  return PackedDib(std::move(block));
}

std::optional<PackedDib> ReadDibFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return ReadDib(bytes);
}

std::vector<std::uint8_t> BmpFileBytes(const PackedDib& dib) {
  const BitmapInfoHeader h = dib.header();
  std::vector<std::uint8_t> out{'B', 'M'};
  put32(out, std::uint32_t(kFileHeaderSize + dib.block().size()));
  put32(out, 0);
  // The offset of the bits from the start of the file: 14 + 40 + 8 = 62 for a mono picture with
  // two colours.
  put32(out, std::uint32_t(kFileHeaderSize + 40 + std::size_t(DibPaletteSize(h))));
  out.insert(out.end(), dib.block().begin(), dib.block().end());
  return out;
}

bool WriteBmpFile(const std::string& path, const PackedDib& dib) {
  if (dib.empty()) return false;
  const std::vector<std::uint8_t> bytes = BmpFileBytes(dib);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A failed open shows up here too: the stream stays in its failed state and converts to false.
  return bool(out.flush());
}

std::optional<Palette> CreateDibPalette(const PackedDib& dib) {
  const BitmapInfoHeader h = dib.header();
  const int n = DibNumColors(h);
  if (n > 0) {
    std::vector<PaletteEntry> e(static_cast<std::size_t>(n));
    const auto t = dib.colourTable();
    for (int i = 0; i < n; ++i)
      e[std::size_t(i)] = {t[std::size_t(4 * i + 2)], t[std::size_t(4 * i + 1)], t[std::size_t(4 * i)], 0};
    return Palette(std::move(e));
  }
  // Reached only by a 24-bit picture without a table; one that brings its own table has used it
  // above.
  if (h.biBitCount == 24) return colourCubePalette();
  return std::nullopt;
}

std::optional<Surface> SurfaceFromDib(const PackedDib& dib, int usage, const Palette* palette,
                                      const DeviceCaps* caps) {
  if (dib.empty()) return std::nullopt;
  const BitmapInfoHeader h = dib.header();
  if (!validHeader(h)) return std::nullopt;
  Surface out(h.biWidth, dib.height());
  Indexed img{out, h.biWidth, dib.height()};
  const auto bits = dib.bits();
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    decodeRle(bits, h.biCompression == BI_RLE4, img);
  } else {
    // Only plain rows need this check, as decodeRle tests its input while it reads.
    if (bits.size() < DibImageSize(h)) return std::nullopt;
    decodeRows(bits, h.biBitCount, h.biHeight < 0, img);
  }
  const DeviceCaps defaultCaps;
  const int n = DibNumColors(h);
  std::vector<std::uint32_t> colours(std::size_t(std::max(n, 1)), 0);
  const auto t = dib.colourTable();
  for (int i = 0; i < n; ++i) {
    if (usage == DIB_PAL_COLORS) {
      const int idx = t[std::size_t(2 * i)] | (t[std::size_t(2 * i + 1)] << 8);
      // Without a palette, or with an index beyond its end, the entry becomes black.
      colours[std::size_t(i)] = palette && idx < palette->size()
                                    ? xrgbFromColorRef(palette->colour(idx, caps ? *caps : defaultCaps))
                                    : 0;
    } else {
      colours[std::size_t(i)] = (std::uint32_t(t[std::size_t(4 * i + 2)]) << 16) |
                                (std::uint32_t(t[std::size_t(4 * i + 1)]) << 8) | t[std::size_t(4 * i)];
    }
  }
  // 24-bit pixels are colours already. For the others, an index beyond the table gives black, such
  // as 20 in a table of 16.
  if (h.biBitCount != 24) {
    for (int y = 0; y < img.h; ++y) {
      std::uint32_t* row = out.row32(y);
      for (int x = 0; x < img.w; ++x) row[x] = row[x] < colours.size() ? colours[row[x]] : 0;
    }
  }
  return out;
}

int StretchDIBits(DC& dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const PackedDib& dib, int usage, std::uint32_t rop) {
  const std::optional<Surface> pic = SurfaceFromDib(dib, usage, dc.palette(), &dc.surface().caps());
  if (!pic) return 0;
  // With a height of 100, sy = 10 and sh = 30, top is 60: rows 60 to 89 of the surface are drawn.
  const int top = pic->height() - sy - sh;  // source rows counted from the bottom
  dc.stretchSurface(x, y, w, h, *pic, sx, top, sw, sh, rop);
  return sh;
}

}  // namespace ui
