// Builds, byte by byte from the configuration memory's address table, the image a configuration
// run should leave, so that tests compare what was written with an image made independently of
// the code that plans the writes.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kx::dm::testing {

inline constexpr std::size_t kImageBytes = 0x0800;

// A recognisable filler, so that a stray write shows up.
inline std::vector<std::uint8_t> FilledImage() {
  std::vector<std::uint8_t> image(kImageBytes);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

struct ExpectedChannel {
  std::uint8_t channelByte;  // number + 0x40 for a differential pair
  std::uint16_t scanWord;
  double scaledSlope;
  double offset;
  std::array<std::uint8_t, 6> units;
  std::uint8_t gainCode;
};

struct ExpectedControl {
  double sampleInterval;
  std::uint8_t remoteFlags;
  std::uint8_t listLength;  // configured channels + storage word
  std::uint16_t divider;
  std::uint8_t burst;
  std::uint8_t eventBits;
  std::uint8_t startStop;
  bool storageWord;
};

template <class T>
void Put(std::vector<std::uint8_t>& image, std::size_t address, T value) {
  std::memcpy(image.data() + address, &value, sizeof(T));
}

inline std::vector<std::uint8_t> ExpectedImage(std::vector<std::uint8_t> image,
                                               const std::vector<ExpectedChannel>& channels,
                                               const ExpectedControl& control) {
  std::size_t n = 0;
  for (const ExpectedChannel& ch : channels) {
    const std::size_t record = 0x006E + 36 * n;
    Put(image, record + 8, ch.scaledSlope);
    Put(image, record + 16, ch.offset);
    std::memcpy(image.data() + record + 24, ch.units.data(), 6);
    Put(image, record + 32, ch.channelByte);
    Put(image, record + 33, ch.gainCode);
    Put(image, 0x0640 + 2 * n, ch.scanWord);
    ++n;
  }
  if (control.storageWord) Put(image, 0x0640 + 2 * n, std::uint16_t{0x0010});
  Put(image, 0x001C, control.sampleInterval);
  Put(image, 0x006D, control.remoteFlags);
  Put(image, 0x05F0, std::uint8_t{0x71});
  Put(image, 0x05F1, control.listLength);
  Put(image, 0x05F2, control.divider);
  Put(image, 0x05F4, control.burst);
  Put(image, 0x05F5, control.eventBits);
  Put(image, 0x0600, control.divider);
  Put(image, 0x0602, control.listLength);
  Put(image, 0x0617, control.startStop);
  return image;
}

inline std::array<std::uint8_t, 6> Units(const char (&text)[7]) {
  std::array<std::uint8_t, 6> bytes;
  std::memcpy(bytes.data(), text, 6);
  return bytes;
}

}  // namespace kx::dm::testing
