// What analog-output playback needs of the open recording: blocks of it for the output buffer,
// single sample words for marks, and the display rings that show a scan. Positions are byte
// positions in the file as the program sees it (in time order); an edition whose data is stored
// in another order maps them in its implementation.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::pb::dac {

struct DacFileShape {
  std::uint32_t headerSize = 0;  // first data byte
  std::uint32_t channels = 1;    // N
  std::uint32_t endOfData = 0;   // position just past the data
  bool packed = false;
  // Bytes of one scan.
  std::uint32_t scanBytes() const { return 2 * channels; }
};

class DacFile {
 public:
  virtual ~DacFile() = default;
  virtual DacFileShape shape() const = 0;
  // The bytes of the file from `position` (at most `size`, never past the end of the data); -1
  // after the data-block error was reported.
  virtual std::int64_t ReadBlock(std::uint32_t position, std::uint8_t* out, std::uint32_t size) = 0;
  // The sample word at `position`, with the file switched to read/write access for a mark edit
  // (WriteWord and EndEdit follow); nothing after the data-block error was reported.
  virtual std::optional<std::int16_t> ReadWord(std::uint32_t position) = 0;
  virtual bool WriteWord(std::uint32_t position, std::int16_t word) = 0;
  virtual void EndEdit() {}
  // The display rings' entries of the scan at `scanPosition` take the mark bits `bits` of the
  // played channel: in their maxima for a mark up, their minima for a mark down; `clear` takes
  // the bits off instead. The columns repaint when on screen.
  virtual void ShowMark(std::uint32_t /*scanPosition*/, unsigned /*channel*/, int /*bits*/, bool /*up*/,
                        bool /*clear*/) {}
};

}  // namespace kx::pb::dac
