// PNG encoder: signature, IHDR, one zlib-compressed IDAT (filter 0 rows), IEND.
#include "ui/draw/png_writer.h"

#include <zlib.h>

#include <fstream>

namespace ui {

namespace {

// Highest byte first, as PNG stores its integers: 800 becomes 0, 0, 3, 32.
void putBe32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(std::uint8_t(x >> (8 * i)));
}

// The length counts the data only, while the checksum covers type and data; `typeAt` marks where
// the checksummed part begins. An empty chunk such as IEND still has its type checksummed.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::vector<std::uint8_t>& data) {
  putBe32(out, std::uint32_t(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, uInt(4 + data.size()));
  putBe32(out, std::uint32_t(crc));
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Surface& s) {
  const int w = s.width(), h = s.height();
  std::vector<std::uint8_t> raw;
  // Each row takes one filter byte and three bytes per pixel; reserving the total avoids regrowth
  // while the rows are appended.
  raw.reserve(std::size_t(h) * (1 + 3 * std::size_t(w)));
  for (int y = 0; y < h; ++y) {
    raw.push_back(0);  // filter: none
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = s.pixel(x, y);
      raw.push_back(std::uint8_t(p >> 16));
      raw.push_back(std::uint8_t(p >> 8));
      raw.push_back(std::uint8_t(p));
    }
  }
  // The buffer starts at the worst-case size. compress2 then overwrites packedSize with the real
  // one, and the buffer is cut to it so that IDAT carries no leftover bytes.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 6) != Z_OK) return {};
  packed.resize(packedSize);

  std::vector<std::uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  putBe32(ihdr, std::uint32_t(w));
  putBe32(ihdr, std::uint32_t(h));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, filter 0, no interlace
  putChunk(out, "IHDR", ihdr);
  putChunk(out, "IDAT", packed);
  putChunk(out, "IEND", {});
  return out;
}

bool savePng(const Surface& s, const std::string& path) {
  const std::vector<std::uint8_t> bytes = encodePng(s);
  // Tested before the file is opened, so a failed encoding leaves an existing file untouched.
  if (bytes.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // The flush pushes buffered bytes out before the state is read, so a failed write, or a file
  // that could not be opened, gives false.
  return bool(out.flush());
}

}  // namespace ui
