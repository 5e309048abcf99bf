// Bitmap utilities on the drawing layer's DIB code.
#include "playback/display/bitmap_files.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace kx::pb {

namespace {

// Each byte is widened before its shift, since a top byte of 128 or more shifted by 24 would not
// fit a signed int.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

int ColoursOfBits(int bits) {
  switch (bits) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

// The first field, the header's own size, tells the two layouts apart: a core header has its bit
// count at offset 10 and no used-colour field, an info header has them at 14 and 32. Headers too
// short for these fields give 0.
int DibNumColors(std::span<const std::uint8_t> header) {
  if (header.size() < 12) return 0;
  const std::uint32_t size = Le32(header.data());
  if (size == 12) return ColoursOfBits(Le16(header.data() + 10));
  if (header.size() < 40) return 0;
  const std::uint32_t used = Le32(header.data() + 32);
  // A nonzero count goes before the bit depth: an 8-bit picture that names 16 colours has 16
  // entries, not 256.
  if (used != 0) return static_cast<int>(used);
  return ColoursOfBits(Le16(header.data() + 14));
}

// Sixteen colours take 64 bytes after an info header and 48 after a core header, whose entries
// have no fourth byte.
int PaletteSize(std::span<const std::uint8_t> header) {
  if (header.size() < 4) return 0;
  return DibNumColors(header) * (Le32(header.data()) == 12 ? 3 : 4);
}

std::span<const std::uint8_t> FindDibBits(const ui::PackedDib& dib) { return dib.bits(); }

std::optional<ui::PackedDib> ReadDibBitmapInfo(std::span<const std::uint8_t> file, std::size_t position) {
  // subspan requires a position within the data; one equal to the size is allowed and passes on an
  // empty span.
  if (position > file.size()) return std::nullopt;
  return ui::ReadDib(file.subspan(position));
}

std::optional<ui::Palette> CreateBIPalette(const ui::PackedDib& dib) {
  if (dib.empty() || dib.header().biSize != 40) return std::nullopt;
  return ui::CreateDibPalette(dib);
}

std::optional<ui::PackedDib> DibFromBitmap(const ui::Surface* bitmap) {
  if (!bitmap || bitmap->isEmpty()) return std::nullopt;
  return ui::DibFromBitmap(*bitmap);
}

int LoadBitmapFile(LoadedPicture& p, const std::string& path, const DibErrorReporter& report) {
  // The old picture goes first, so each failure below, a missing file included, leaves none
  // loaded.
  FreeDib(p);
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::optional<ui::PackedDib> dib = ReadDibBitmapInfo(bytes, 0);
  if (!dib) {
    // A header that names a compressed picture whose data cannot be read.
    const std::size_t at = bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? 14 : 0;
    // The info header follows the 14-byte file header if there is one. Its compression field is at
    // offset 16, so 20 bytes must be present before it is read; a nonzero value means compressed
    // data.
    if (bytes.size() >= at + 20 && Le32(bytes.data() + at) == 40 && Le32(bytes.data() + at + 16) != 0) {
      if (report) report("Could not load RLE!");
    }
    return 0;
  }
  std::optional<ui::Palette> palette = CreateBIPalette(*dib);
  if (!palette) {
    if (report) report("CreatePalette() Failed");
    return 0;
  }
  const bool paletteColours = dib->header().biBitCount != 24;
  // Pictures with a colour table are drawn through the palette made from it.
  if (paletteColours) dib->useIndexColourTable();
  // dib is read for the palette and the colour-table change above, and must not be moved from
  // before that.
  p.palette = std::move(palette);
  p.dib = std::move(dib);
  p.loaded = true;
  // The bitmap is built only when it will be drawn; with paintDib set, painting works from the DIB
  // itself.
  if (!p.paintDib) {
    p.bitmap = ui::SurfaceFromDib(*p.dib, paletteColours ? ui::DIB_PAL_COLORS : ui::DIB_RGB_COLORS,
                                  &*p.palette);
    if (!p.bitmap) {
      if (report) report("Could not create bitmap!");
      // The picture was already marked as loaded, so its palette and DIB have to be taken back
      // here.
      FreeDib(p);
      return 0;
    }
  }
  return 1;
}

// paintDib and backgroundMode are settings, not part of the picture, and survive both this and a
// new load.
void FreeDib(LoadedPicture& p) {
  p.palette.reset();
  p.dib.reset();
  p.bitmap.reset();
  p.loaded = false;
}

void PaintLoadedPicture(ui::DC& dc, const LoadedPicture& p, int x, int y) {
  // Origin and background mode are set even when there is no picture, and they stay set on return;
  // only the palette is put back.
  dc.setWindowOrg(x, y);
  dc.setBkMode(p.backgroundMode);
  if (!p.loaded || !p.dib) return;
  // loaded is set only together with a palette, so it can be dereferenced here.
  const auto previous = dc.selectPalette(std::make_shared<const ui::Palette>(*p.palette));
  dc.realizePalette();
  if (p.bitmap && !p.paintDib) {
    ui::Surface copy = *p.bitmap;
    ui::DC src(copy);
    dc.bitBlt(0, 0, copy.width(), copy.height(), &src, 0, 0, ui::SRCCOPY);
  } else {
    // Has to match the choice made in LoadBitmapFile: a table turned into palette indexes reads as
    // wrong colours when taken as RGB.
    const bool paletteColours = p.dib->header().biBitCount != 24;
    ui::StretchDIBits(dc, 0, 0, p.dib->width(), p.dib->height(), 0, 0, p.dib->width(), p.dib->height(),
                      *p.dib, paletteColours ? ui::DIB_PAL_COLORS : ui::DIB_RGB_COLORS, ui::SRCCOPY);
  }
  dc.selectPalette(previous);
}

}  // namespace kx::pb
