// A card block reader over a card image held in memory, as an instrument serves it: "0000" reads
// block 0, another text of value 0 the block after the last one read, any other text that
// address. Addresses listed in `failing` give a failed read; every address asked is recorded.
// An upload through it gives the bytes of the copy.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devicemanager/card/card_block.h"
#include "devicemanager/card/card_upload.h"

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
  // The copy of `selection` of the recording at `address` the upload writes, and its result.
  std::pair<UploadResult, std::string> upload(std::uint32_t address, const CardFileInfo& info,
                                              const CardSelection& selection, bool wholeRemoteFile) {
    std::string out;
    CardUploadIo io;
    io.read = reader();
    io.write = [&](std::span<const std::uint8_t> bytes) {
      out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return true;
    };
    const UploadResult result = UploadCardRange(io, address, info, selection, wholeRemoteFile);
    return {result, out};
  }
};

}  // namespace kx::dm::test
