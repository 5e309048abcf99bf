// Drawing surfaces: off-screen bitmaps, window backing stores and printer pages.
//
// Two pixel formats:
//  - colour: 32 bits per pixel, 0x00RRGGBB (XRGB), rows top-down, `width` pixels per row;
//  - monochrome: 1 bit per pixel in the Windows device-bitmap row layout: each row is padded
//    to 16 bits (stride = ((width + 15) / 16) * 2 bytes), the first pixel of a row is bit 7
//    of its first byte, so a little-endian 16-bit word holds pixels 0-7 in bits 7..0 and pixels
//    8-15 in bits 15..8. A 1 bit is white, a 0 bit black.
//
// Each surface carries the capabilities of the device it stands for (a true-colour display by
// default, or a simulated 2- or 16-colour display, or a printer page) and counters of what was
// drawn into it, so tests can assert how much a display tick redrew without timing anything.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/large_blocks.h"
#include "ui/draw/draw_types.h"

namespace ui {

// What the device behind a surface reports (GetDeviceCaps). Resolution fields describe
// printer pages; for displays they are the surface size at 96 pixels per inch.
struct DeviceCaps {
  int bitsPixel = 32;      // colour depth the device reports
  int numColors = -1;      // -1 for more than 256 colours, else 2 or 16 ...
  int sizePalette = 0;     // palette entries of a palette device, 0 without a palette
  int logPixelsX = 96;
  int logPixelsY = 96;
  int physicalWidth = 0;   // printer pages: the whole sheet in device units (0 = surface size)
  int physicalHeight = 0;
  int physicalOffsetX = 0; // printer pages: first printable pixel on the sheet
  int physicalOffsetY = 0;
  bool greysExchanged = false;  // inverted-colour mode: the device shows indices 7 and 8 swapped
  bool isPrinter = false;
};

// Counters of drawing work, per surface.
struct DrawCounters {
  std::uint64_t blits = 0;          // BitBlt/StretchBlt/PatBlt/DIB transfers into this surface
  std::uint64_t pixelsWritten = 0;  // pixels stored by any drawing call
  std::uint64_t pixelsToWindow = 0; // pixels copied into a window backing store by blits
  std::uint64_t scrolls = 0;        // scroll calls
  std::uint64_t fills = 0;          // rectangle fills (FillRect, PatBlt, opaque text boxes)
  std::uint64_t lines = 0;          // line segments
  std::uint64_t texts = 0;          // text output calls
};

class Surface {
 public:
  Surface() = default;
  // bitsPerPixel: 1 (monochrome) or 32 (colour). New colour surfaces are black, new
  // monochrome surfaces are black (all bits 0), as fresh device bitmaps are.
  Surface(int width, int height, int bitsPerPixel = 32);

  static Surface colour(int width, int height) { return Surface(width, height, 32); }
  static Surface mono(int width, int height) { return Surface(width, height, 1); }

  int width() const { return width_; }
  int height() const { return height_; }
  int bitsPerPixel() const { return bpp_; }
  bool isMono() const { return bpp_ == 1; }
  bool isEmpty() const { return width_ <= 0 || height_ <= 0; }
  Rect bounds() const { return {0, 0, width_, height_}; }

  // Colour surfaces: rows of XRGB pixels (QImage::Format_RGB32 has the same layout). A row of a
  // column ring's band (below) settles the ring first; a row gives only its own pixels.
  std::uint32_t* row32(int y) {
    settleRing(y);
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }
  const std::uint32_t* row32(int y) const {
    settleRing(y);
    return pixels_.data() + std::size_t(y) * std::size_t(width_);
  }
  const std::uint32_t* data32() const {
    settleRing();
    return pixels_.data();
  }
  int strideBytes() const { return bpp_ == 1 ? monoStride_ : width_ * 4; }

  // Monochrome surfaces: rows of bytes in the device-bitmap layout described above.
  std::uint8_t* rowBits(int y) { return bits_.data() + std::size_t(y) * std::size_t(monoStride_); }
  const std::uint8_t* rowBits(int y) const {
    return bits_.data() + std::size_t(y) * std::size_t(monoStride_);
  }
  bool bit(int x, int y) const { return (rowBits(y)[x >> 3] >> (7 - (x & 7))) & 1; }
  void setBit(int x, int y, bool on) {
    std::uint8_t& b = rowBits(y)[x >> 3];
    const std::uint8_t m = std::uint8_t(0x80 >> (x & 7));
    b = on ? std::uint8_t(b | m) : std::uint8_t(b & ~m);
  }

  // Any format, as XRGB: a monochrome 1 reads as white (0xFFFFFF), 0 as black. Writing to a
  // monochrome surface sets the bit for white only; other colours go through nearestMono().
  // Coordinates outside the surface read 0 and are not written.
  std::uint32_t pixel(int x, int y) const;
  void setPixel(int x, int y, std::uint32_t xrgb);
  // A monochrome pixel value for a colour: white for colours nearer white than black.
  static bool nearestMono(std::uint32_t xrgb);

  // Direct upload and read-back of the bits (SetBitmapBits / GetBitmapBits): monochrome
  // surfaces take little-endian words in the row layout above, colour surfaces XRGB words.
  // Returns the number of bytes taken.
  std::size_t setBitmapBits(std::span<const std::uint8_t> bytes);
  std::size_t setBitmapBits(std::span<const std::uint16_t> words);
  std::vector<std::uint8_t> bitmapBits() const;

  // Fills the whole surface with one XRGB colour (not counted: construction-time clearing).
  void clear(std::uint32_t xrgb);
  // Resizes, keeping the overlapping pixels; new pixels are black.
  void resize(int width, int height);

  DeviceCaps& caps() { return caps_; }
  const DeviceCaps& caps() const { return caps_; }

  // A window backing store counts the pixels blitted into it as copied to the window.
  void setWindowStore(bool on) { windowStore_ = on; }
  bool isWindowStore() const { return windowStore_; }

  DrawCounters& counters() { return counters_; }
  const DrawCounters& counters() const { return counters_; }
  void resetCounters() { counters_ = {}; }

  // The bounding rectangle of the pixels drawing calls stored since it was last taken (empty
  // when nothing was drawn): hosts show only that part of a window again.
  void addDamage(const Rect& r) {
    damage_ = unionRect(damage_, r);
    if (!watchTouched_ && !intersectRect(r, watched_).isEmpty()) watchTouched_ = true;
  }
  void addDamageRow(int x, int y, int n) { addDamage({x, y, x + n, y + 1}); }
  const Rect& damage() const { return damage_; }
  Rect takeDamage() { return std::exchange(damage_, Rect{}); }

  // One watched area: a drawer that keeps its own copy of what the surface holds there (the live
  // display's plot) learns whether anything else was stored in it since. watchArea starts
  // watching `area` again and returns the watch's token; areaUntouched holds while the watch of
  // that token is the surface's and nothing was stored in its area (a resize counts).
  std::uint64_t watchArea(const Rect& area) {
    watched_ = area;
    watchTouched_ = false;
    return ++watchToken_;
  }
  bool areaUntouched(std::uint64_t token) const { return token == watchToken_ && !watchTouched_; }

  // Column ring of a colour surface: the picture of `band` moves left by n columns without its
  // pixels being moved; picture column x of the band is kept at band.left + (x - band.left +
  // shift) % band.width(). The caller then stores the n columns that came in at the right with
  // writeRingColumns. Every other access to the pixels (row32, pixel, data32, bitmapBits ...)
  // puts the band's pixels back in picture order first (one move of its rows); hosts read the
  // picture in place with readPicture. A band other than the ring's own settles that one first.
  // The scroll is recorded (see takeScroll) and the moved copy of the damage is added to it.
  void scrollRingLeft(const Rect& band, int n);
  // Stores n picture columns from x on row y of the ring's band (x .. x+n-1 inside it).
  void writeRingColumns(int x, int y, int n, const std::uint32_t* from);
  // Copies the picture of `area` (inside the surface) into `out` (rows `stride` pixels apart)
  // without settling a ring.
  void readPicture(const Rect& area, std::uint32_t* out, std::size_t stride) const;
  // The picture of `area` (inside a colour surface) where it is kept, without settling a ring:
  // fn(part, first) for each part of it, `first` being the kept pixel of the part's top-left
  // corner and its rows strideBytes() apart. A ring's band comes as up to two parts side by side.
  template <typename Fn>
  void forEachPicturePart(const Rect& area, Fn fn) const;
  bool ringPending() const { return ringShift_ != 0; }

  // The scroll of a column ring since it was last taken: its band and the distance moved (dx <
  // 0, 0 for none). A host that repeats it on the pixels it shows (before showing the damage
  // again) shows the picture; a second band's scroll is not kept but added to the damage.
  struct ScrollRecord {
    Rect area;
    int dx = 0;
  };
  ScrollRecord takeScroll() { return std::exchange(scroll_, ScrollRecord{}); }
  const ScrollRecord& pendingScroll() const { return scroll_; }

  // Optional log of draw calls ("BitBlt 0,0 16x100 rop=CC0020", ...); null switches it off.
  void setDrawLog(std::vector<std::string>* log) { log_ = log; }
  void logCall(const std::string& text) {
    if (log_) log_->push_back(text);
  }
  bool logging() const { return log_ != nullptr; }

  friend bool operator==(const Surface& a, const Surface& b);

 private:
  void settleRing() const {
    if (ringShift_ != 0) settleRingRows();
  }
  void settleRing(int y) const {
    if (ringShift_ != 0 && y >= ring_.top && y < ring_.bottom) settleRingRows();
  }
  void settleRingRows() const;

  int width_ = 0;
  int height_ = 0;
  int bpp_ = 32;
  int monoStride_ = 0;
  // mutable: a read settles a column ring. A large picture is held in large pages: a column of
  // its rows, which the displays draw and copy each tick, is then a few pages instead of one a row.
  mutable std::vector<std::uint32_t, plat::LargeBlockAllocator<std::uint32_t>> pixels_;
  std::vector<std::uint8_t> bits_;
  Rect ring_;
  mutable int ringShift_ = 0;
  ScrollRecord scroll_;
  DeviceCaps caps_;
  bool windowStore_ = false;
  DrawCounters counters_;
  Rect damage_;
  Rect watched_;
  bool watchTouched_ = false;
  std::uint64_t watchToken_ = 0;
  std::vector<std::string>* log_ = nullptr;
};

// Pixel-by-pixel comparison of size, format and contents (padding bits ignored).
bool operator==(const Surface& a, const Surface& b);

template <typename Fn>
void Surface::forEachPicturePart(const Rect& area, Fn fn) const {
  const auto kept = [this](int x, int y) { return pixels_.data() + std::size_t(y) * std::size_t(width_) + x; };
  const Rect band = ringShift_ != 0 ? intersectRect(area, ring_) : Rect{};
  if (band.isEmpty()) {
    fn(area, kept(area.left, area.top));
    return;
  }
  if (area.top < band.top) fn(Rect{area.left, area.top, area.right, band.top}, kept(area.left, area.top));
  if (area.left < band.left) fn(Rect{area.left, band.top, band.left, band.bottom}, kept(area.left, band.top));
  const int w = ring_.width();
  for (int x = band.left; x < band.right;) {
    const int at = ring_.left + (x - ring_.left + ringShift_) % w;
    const int n = std::min(band.right - x, ring_.right - at);
    fn(Rect{x, band.top, x + n, band.bottom}, kept(at, band.top));
    x += n;
  }
  if (band.right < area.right) fn(Rect{band.right, band.top, area.right, band.bottom}, kept(band.right, band.top));
  if (band.bottom < area.bottom) fn(Rect{area.left, band.bottom, area.right, area.bottom}, kept(area.left, band.bottom));
}

}  // namespace ui
