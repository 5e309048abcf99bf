// The logo bitmap (see logo_bitmap.h).
#include "acquisition/dialogs/logo_bitmap.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "ui/window/message_box.h"

namespace kx::acq {
namespace {

using namespace ui;

// Turns a BMP file into a palette, a packed image and a ready-made surface, and paints the result.
// LoadBitmapFile reads the whole file, checks its header, decodes the image, and then builds the
// palette and the surface, each stage relying on the one before. LogoState carries the outcome to
// DrawDib, which copies the surface when there is one and adds the selection frame with its size.
void Complain(const char* text) { MessageBox(0, text, "", MB_OK | MB_ICONEXCLAMATION); }

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The information header of a file (with or without its 14-byte file header), widened from the
// 12-byte style; nothing when it cannot be read.
std::optional<BitmapInfoHeader> ReadHeader(const std::vector<std::uint8_t>& file) {
  // Without the "BM" mark the information header is taken to start at byte 0.
  std::size_t at = file.size() >= 2 && file[0] == 'B' && file[1] == 'M' ? 14 : 0;
  if (file.size() < at + 12) return std::nullopt;
  std::uint32_t size = 0;
  std::memcpy(&size, &file[at], 4);
  BitmapInfoHeader h;
  if (size == 12) {
    // The 12-byte header stores width and height as 16-bit values, so they are read into 16-bit
    // variables and then widened.
    std::uint16_t w, ht;
    std::memcpy(&w, &file[at + 4], 2);
    std::memcpy(&ht, &file[at + 6], 2);
    std::memcpy(&h.biPlanes, &file[at + 8], 2);
    std::memcpy(&h.biBitCount, &file[at + 10], 2);
    h.biWidth = w;
    h.biHeight = ht;
    return h;
  }
  // Other header sizes are refused, and all 40 bytes must be present before the copy.
  if (size != 40 || file.size() < at + 40) return std::nullopt;
  std::memcpy(&h, &file[at], sizeof h);
  return h;
}

}  // namespace

void FreeLogo(LogoState& logo) {
  // The selection belongs to the user's view, not to the image, so it survives a reload.
  const Rect selection = logo.selection;
  logo = LogoState{};
  logo.selection = selection;
}

bool LoadBitmapFile(LogoState& logo, const std::string& path) {
  FreeLogo(logo);
  auto file = ReadWholeFile(path);
  if (!file) return false;
  auto header = ReadHeader(*file);
  if (!header) return false;
  auto dib = ReadDib(*file);
  if (!dib) {
    if (header->biCompression != BI_RGB) {
      Complain("Could not load RLE!");
      return false;
    }
    // The header was read but not the image: the logo counts as loaded and paints nothing.
    logo.loaded = true;
    return true;
  }
  auto palette = CreateDibPalette(*dib);
  if (!palette) {
    Complain("CreatePalette() Failed");
    return false;
  }
  logo.palette = std::make_shared<Palette>(*palette);
  // Images other than 24-bit reach their colours through the palette, so their colour table is
  // switched to palette indexes. This has to happen before the dib is moved into the logo.
  const bool throughPalette = dib->header().biBitCount != 24;
  if (throughPalette) dib->useIndexColourTable();
  logo.dib = std::move(*dib);
  logo.hasBits = true;
  logo.loaded = true;
  auto surface = SurfaceFromDib(logo.dib, throughPalette ? DIB_PAL_COLORS : DIB_RGB_COLORS, logo.palette.get());
  if (!surface) {
    Complain("Could not create bitmap!");
    // `loaded` is already true here, so the logo is reset to keep the state in step with the false
    // result.
    FreeLogo(logo);
    return false;
  }
  logo.deviceBitmap = std::move(*surface);
  return true;
}

void DrawDib(DC& dc, LogoState& logo, int xOrigin, int yOrigin) {
  dc.setWindowOrg(xOrigin, yOrigin);
  dc.setBkMode(TRANSPARENT);
  if (logo.loaded) {
    if (logo.palette) {
      // The palette must be selected and realized before the copy for the image's colours to map
      // correctly.
      dc.selectPalette(logo.palette);
      dc.realizePalette();
    }
    if (logo.deviceBitmap) {
      DC source(*logo.deviceBitmap);
      dc.bitBlt(0, 0, logo.deviceBitmap->width(), logo.deviceBitmap->height(), &source, 0, 0, SRCCOPY);
    } else if (logo.hasBits) {
      StretchDIBits(dc, 0, 0, logo.dib.width(), logo.dib.height(), 0, 0, logo.dib.width(), logo.dib.height(),
                    logo.dib, DIB_PAL_COLORS, SRCCOPY);
    }
  }
  const Rect& s = logo.selection;
  if (s.isEmpty()) return;
  dc.invertRect({s.left, s.top, s.right, s.top + 1});
  dc.invertRect({s.left, s.bottom - 1, s.right, s.bottom});
  // The side strips skip the first and last row: inverting a corner twice would restore it. A
  // selection 5 high has sides of 3 rows.
  dc.invertRect({s.left, s.top + 1, s.left + 1, s.bottom - 1});
  dc.invertRect({s.right - 1, s.top + 1, s.right, s.bottom - 1});
  char text[32];
  std::snprintf(text, sizeof text, "%dx%d", s.width(), s.height());
  const Size extent = dc.getTextExtent(text);
  Surface label = Surface::colour(extent.cx, extent.cy);
  DC labelDc(label);
  labelDc.fillRect({0, 0, extent.cx, extent.cy}, Brush::solid(RGB(0, 0, 0)));
  labelDc.setTextColor(RGB(0xFF, 0xFF, 0xFF));
  labelDc.setBkMode(TRANSPARENT);
  labelDc.textOut(0, 0, text);
  // The copy is an exclusive-or: the label's black ground leaves the picture as it is and its
  // white letters invert it.
  dc.bitBlt(s.left + (s.width() - extent.cx) / 2, s.top + (s.height() - extent.cy) / 2, extent.cx, extent.cy,
            &labelDc, 0, 0, SRCINVERT);
}

std::string GetProgramDirFile(const std::string& programPath, const std::string& name) {
  const auto cut = programPath.find_last_of("\\/:");
  const std::string folder = cut == std::string::npos ? std::string() : programPath.substr(0, cut + 1);
  // The whole program path is measured, not the folder: 247 characters still pass (247 + 13 =
  // 260), 248 give "?".
  if (programPath.size() + 13 > 260) return folder + "?";
  return folder + name;
}

}  // namespace kx::acq
