// Test support: parameter files built by hand, byte for byte, and small file helpers.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kx::test {

// A file image of `size` bytes filled with a position pattern (so that any stray write shows),
// whose header image at `imageOffset` holds the given header-size and data-byte fields.
inline std::vector<std::uint8_t> parameterFileImage(std::size_t size, std::size_t imageOffset,
                                                    std::uint16_t headerSize,
                                                    std::uint32_t dataBytes) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 7);
  if (imageOffset + 12 <= size) {
    std::memcpy(&bytes[imageOffset + 6], &headerSize, 2);
    std::memcpy(&bytes[imageOffset + 8], &dataBytes, 4);
  }
  return bytes;
}

// Header size of an image of r records (the fixed header, the records and the end mark).
constexpr std::uint16_t headerSizeOf(unsigned records) {
  return static_cast<std::uint16_t>(112 + 36 * records);
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kx::test
