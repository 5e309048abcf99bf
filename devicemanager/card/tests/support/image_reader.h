// A card block reader over a card image held in memory, as an instrument serves it: "0000" reads
// block 0, another text of value 0 the block after the last one read, any other text that
// address. Addresses listed in `failing` give a failed read; every address asked is recorded.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devicemanager/card/card_block.h"

namespace kx::dm::test {

struct ImageReader {
  explicit ImageReader(std::vector<std::uint8_t> bytes) : image(std::move(bytes)) {}

  std::vector<std::uint8_t> image;
  std::set<std::uint32_t> failing;
  std::vector<std::uint32_t> asked;
  std::uint32_t next = 0;

  std::optional<CardBlock> read(const std::string& text) {
    const std::uint32_t value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    const std::uint32_t address = text == kCardFirstBlockText ? 0 : value == 0 ? next : value;
    asked.push_back(address);
    next = address + kCardBlockBytes;
    if (failing.count(address)) return std::nullopt;
    CardBlock block{};
    for (std::size_t i = 0; i < kCardBlockBytes; ++i)
      if (address + i < image.size()) block[i] = image[address + i];
    return block;
  }
  CardBlockReader reader() {
    return [this](const std::string& text) { return read(text); };
  }
};

}  // namespace kx::dm::test
