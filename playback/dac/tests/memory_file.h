// A recording in memory for the analog-output playback tests.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "playback/dac/dac_file.h"

namespace kx::pb::dac::test {

// A recording in memory: a header, N channels of scans whose words tell their scan and channel
// (scan * 16 + channel) << 2 | flags, channel 0 with the scan-sync flags 01.
class MemoryFile : public DacFile {
 public:
  // bytes_ takes its size from shape_.endOfData, so shape_ has to stay declared before it. The
  // header bytes remain zero.
  MemoryFile(std::uint32_t headerSize, std::uint32_t channels, std::uint32_t scans)
      : shape_{headerSize, channels, headerSize + 2 * channels * scans, false}, bytes_(shape_.endOfData) {
    for (std::uint32_t s = 0; s < scans; ++s)
      for (std::uint32_t c = 0; c < channels; ++c) Put(Position(s, c), Word(s, c));
  }
  // Channel 2 of scan 1 is (16 + 2) << 2 = 72, and channel 0 is 64 | 1 = 65. The mask keeps words
  // positive and the flag bits free; it also makes words repeat every 512 scans, and channels stay
  // distinct below 16.
  static std::int16_t Word(std::uint32_t scan, std::uint32_t channel) {
    return static_cast<std::int16_t>(((scan * 16 + channel) << 2 & 0x7FFC) | (channel == 0 ? 1 : 0));
  }
  std::uint32_t Position(std::uint32_t scan, std::uint32_t channel) const {
    return shape_.headerSize + 2 * (scan * shape_.channels + channel);
  }
  // Copied bytewise because a position need not be aligned for a 16-bit read; the position must
  // lie within the data.
  std::int16_t At(std::uint32_t position) const {
    std::int16_t w;
    std::memcpy(&w, bytes_.data() + position, 2);
    return w;
  }
  void Put(std::uint32_t position, std::int16_t w) { std::memcpy(bytes_.data() + position, &w, 2); }

  DacFileShape shape() const override { return shape_; }
  // Returns fewer bytes than asked at the end of the data: with the end at 6512, a read of 512 at
  // 6400 gives 112. At or past the end it gives 0.
  std::int64_t ReadBlock(std::uint32_t position, std::uint8_t* out, std::uint32_t size) override {
    ++blockReads;
    if (position >= shape_.endOfData) return 0;
    const std::uint32_t n = std::min(size, shape_.endOfData - position);
    std::memcpy(out, bytes_.data() + position, n);
    return n;
  }
  std::optional<std::int16_t> ReadWord(std::uint32_t position) override {
    if (failReads) return std::nullopt;
    return At(position);
  }
  bool WriteWord(std::uint32_t position, std::int16_t w) override {
    Put(position, w);
    return true;
  }
  void ShowMark(std::uint32_t scanPosition, unsigned, int bits, bool up, bool clear) override {
    shown.push_back({scanPosition, bits, up, clear});
  }

  struct Shown {
    std::uint32_t scan;
    int bits;
    bool up, clear;
  };
  std::vector<Shown> shown;
  int blockReads = 0;
  // Affects ReadWord only; block reads go on working, so playback continues while marking fails.
  bool failReads = false;

 private:
  DacFileShape shape_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace kx::pb::dac::test
