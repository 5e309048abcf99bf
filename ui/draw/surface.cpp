// Drawing surfaces: storage, pixel access and direct bit upload.
#include "ui/draw/surface.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ui/draw/pixel_blocks.h"

namespace ui {

namespace {
// Mono rows are padded to whole 16-bit words: width 16 takes 2 bytes, width 17 takes 4.
int monoStrideFor(int width) { return ((width + 15) / 16) * 2; }
}  // namespace

Surface::Surface(int width, int height, int bitsPerPixel)
    : width_(std::max(0, width)), height_(std::max(0, height)), bpp_(bitsPerPixel) {
  // The other methods treat whatever is not 1 bit as 32 bits, so no other depth may get in.
  // Negative sizes have become 0 by now.
  if (bpp_ != 1 && bpp_ != 32) throw std::invalid_argument("surface: 1 or 32 bits per pixel");
  if (bpp_ == 1) {
    monoStride_ = monoStrideFor(width_);
    bits_.assign(std::size_t(monoStride_) * std::size_t(height_), 0);
    caps_.bitsPixel = 1;
    caps_.numColors = 2;
  } else {
    pixels_.assign(std::size_t(width_) * std::size_t(height_), 0);
  }
}

bool Surface::nearestMono(std::uint32_t xrgb) {
  const int sum = int((xrgb >> 16) & 0xFF) + int((xrgb >> 8) & 0xFF) + int(xrgb & 0xFF);
  // White from an average of 128 on: (255, 129, 0) adds up to 384 and is white, (255, 128, 0)
  // gives 383 and is black.
  return sum >= 3 * 128;
}

std::uint32_t Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  if (bpp_ == 1) return bit(x, y) ? kRgbMask : 0;
  return row32(y)[x];
}

void Surface::setPixel(int x, int y, std::uint32_t xrgb) {
  // Points outside are ignored, with no damage recorded.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  if (bpp_ == 1)
    setBit(x, y, nearestMono(xrgb & kRgbMask));
  else
    row32(y)[x] = xrgb & kRgbMask;
  addDamageRow(x, y, 1);
}

std::size_t Surface::setBitmapBits(std::span<const std::uint8_t> bytes) {
  // The bytes come in picture order, so a band kept turned is straightened first; otherwise its
  // columns would land shifted.
  settleRing();
  addDamage(bounds());
  if (bpp_ == 1) {
    const std::size_t n = std::min(bytes.size(), bits_.size());
    std::memcpy(bits_.data(), bytes.data(), n);
    return n;
  }
  // Only whole pixels are taken, and the result counts the bytes used: 10 bytes set 2 pixels and
  // return 8. Pixels past the given bytes keep their value.
  const std::size_t n = std::min(bytes.size() / 4, pixels_.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t v;
    std::memcpy(&v, bytes.data() + 4 * i, 4);
    pixels_[i] = v & kRgbMask;
  }
  return n * 4;
}

// Splits each word low byte first, so 0x1234 is stored as 0x34, 0x12. The result still counts
// bytes, not words.
std::size_t Surface::setBitmapBits(std::span<const std::uint16_t> words) {
  std::vector<std::uint8_t> bytes(words.size() * 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = std::uint8_t(words[i] & 0xFF);
    bytes[2 * i + 1] = std::uint8_t(words[i] >> 8);
  }
  return setBitmapBits(std::span<const std::uint8_t>(bytes));
}

std::vector<std::uint8_t> Surface::bitmapBits() const {
  // Mono bits need no settling, since scrollRingLeft accepts 32-bit surfaces only.
  if (bpp_ == 1) return bits_;
  settleRing();
  std::vector<std::uint8_t> out(pixels_.size() * 4);
  std::memcpy(out.data(), pixels_.data(), out.size());
  return out;
}

void Surface::clear(std::uint32_t xrgb) {
  ringShift_ = 0;  // every pixel is replaced
  addDamage(bounds());
  if (bpp_ == 1)
    std::fill(bits_.begin(), bits_.end(), nearestMono(xrgb) ? 0xFF : 0x00);
  else
    std::fill(pixels_.begin(), pixels_.end(), xrgb & kRgbMask);
}

void Surface::resize(int width, int height) {
  // Must come before the band is forgotten: the rows are copied below as they are stored, and
  // without `ring_` nobody could turn them back.
  settleRing();
  watchTouched_ = true;
  ring_ = Rect{};
  Surface next(width, height, bpp_);
  // The common top-left part is kept; what a larger size adds starts as 0.
  const int w = std::min(width_, next.width_);
  const int h = std::min(height_, next.height_);
  for (int y = 0; y < h; ++y) {
    if (bpp_ == 1) {
      for (int x = 0; x < w; ++x) next.setBit(x, y, bit(x, y));
    } else {
      std::memcpy(next.row32(y), row32(y), std::size_t(w) * 4);
    }
  }
  width_ = next.width_;
  height_ = next.height_;
  monoStride_ = next.monoStride_;
  pixels_ = std::move(next.pixels_);
  bits_ = std::move(next.bits_);
}

// Changes how the pixels are stored, not the picture, which is why const methods may call it. With
// width 5 and shift 2 the picture A B C D E is stored as D E A B C: D E is set aside, A B C moves
// to the front, and D E goes to the end. memmove is needed because the two ranges can overlap.
void Surface::settleRingRows() const {
  // Picture column i of the band is kept at (i + shift) % w: each row is turned left by shift.
  const int w = ring_.width(), shift = ringShift_;
  ringShift_ = 0;
  std::vector<std::uint32_t> head(static_cast<std::size_t>(shift));
  for (int y = ring_.top; y < ring_.bottom; ++y) {
    std::uint32_t* row = pixels_.data() + std::size_t(y) * std::size_t(width_) + ring_.left;
    std::memcpy(head.data(), row, head.size() * 4);
    std::memmove(row, row + shift, std::size_t(w - shift) * 4);
    std::memcpy(row + (w - shift), head.data(), head.size() * 4);
  }
}

// Scrolls without moving pixels: only the shift grows, and the picture's column 0 is read n
// columns further on. The n columns on the right then show what left on the left, until
// writeRingColumns replaces them.
void Surface::scrollRingLeft(const Rect& band, int n) {
  const Rect b = intersectRect(band, bounds());
  // A band partly outside the surface, or a step that is not between 1 and the width less 1,
  // changes nothing at all.
  if (bpp_ != 32 || b != band || n <= 0 || n >= band.width()) return;
  // Only one band can be turned at a time, so the previous one is straightened before `ring_`
  // names another.
  if (band != ring_) {
    settleRing();
    ring_ = band;
  }
  ringShift_ = (ringShift_ + n) % band.width();
  ++counters_.scrolls;
  if (!intersectRect(band, watched_).isEmpty()) watchTouched_ = true;
  // What the host still has to show again moves with the picture.
  const Rect movedDamage = intersectRect(intersectRect(damage_, band).offset(-n, 0), band);
  if (scroll_.dx != 0 && scroll_.area != band) {
    addDamage(band);  // a host keeps one scroll: this band is shown again whole
  } else {
    // A move of the whole width or more leaves nothing of what the host shows.
    scroll_ = {band, std::max(scroll_.dx - n, -band.width())};
    // Steps add up until the host shows the picture: in a band 100 wide, -90 and a step of 20 are
    // held at -100, and the whole band is damaged. Short of that, the old damage is added at its
    // moved place.
    addDamage(scroll_.dx == -band.width() ? band : movedDamage);
  }
}

// Takes picture columns; they must lie within the band and its rows, as the place is computed from
// the band's left edge and shift.
void Surface::writeRingColumns(int x, int y, int n, const std::uint32_t* from) {
  const int w = ring_.width();
  const int at = ring_.left + (x - ring_.left + ringShift_) % w;
  // The run may cross the right edge of the storage. With a band from 10 to 110 and shift 30, x =
  // 70 is stored at 100, so of 20 pixels 10 go there and the other 10 start again at column 10.
  const int first = std::min(n, ring_.right - at);
  std::uint32_t* row = pixels_.data() + std::size_t(y) * std::size_t(width_);
  // Stored as a copy stores them: the bits above the colour cleared.
  CopyColourPixels(row + at, from, first);
  CopyColourPixels(row + ring_.left, from + first, n - first);
  // Damage is recorded in picture columns, not where the pixels are stored.
  addDamageRow(x, y, n);
}

// `stride` counts pixels, not bytes. Each part goes to its offset from the corner of `area`, so
// pieces stored apart join up again in `out`.
void Surface::readPicture(const Rect& area, std::uint32_t* out, std::size_t stride) const {
  forEachPicturePart(area, [&](const Rect& part, const std::uint32_t* first) {
    for (int y = 0; y < part.height(); ++y) {
      std::memcpy(out + std::size_t(part.top - area.top + y) * stride + std::size_t(part.left - area.left),
                  first + std::size_t(y) * std::size_t(width_), std::size_t(part.width()) * 4);
    }
  });
}

bool operator==(const Surface& a, const Surface& b) {
  if (a.width_ != b.width_ || a.height_ != b.height_ || a.bpp_ != b.bpp_) return false;
  // Two equal pictures may be stored with different shifts, so both are straightened before their
  // pixels are compared.
  a.settleRing();
  b.settleRing();
  if (a.bpp_ == 32) return a.pixels_ == b.pixels_;
  // Mono rows are compared bit by bit because the padding may differ: a row 17 wide has 15 unused
  // bits, which setBitmapBits fills with whatever it is given.
  for (int y = 0; y < a.height_; ++y)
    for (int x = 0; x < a.width_; ++x)
      if (a.bit(x, y) != b.bit(x, y)) return false;
  return true;
}

}  // namespace ui
