// What analog-output playback needs of the open recording: blocks of it for the output buffer,
// single sample words for marks, and the display rings that show a scan. Positions are byte
// positions in the file as the program sees it (in time order); an edition whose data is stored
// in another order maps them in its implementation. A range round the end of a ring's data has
// play positions past that end: they continue at the data's start.
#pragma once

#include <cstdint>
#include <optional>

#include "playback/file/cursor_marker_range.h"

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
  // The scans played between the cursor and the time marker (sample words), in the order they
  // were recorded: a last scan at or past the data's scans goes round to its start.
  virtual ScanRange PlayedScans(std::int64_t cursorSample, std::int64_t markerSample, int compression) const {
    return CursorMarkerScans(cursorSample, markerSample, shape().channels, compression);
  }
  // Whether that range goes round the end of a ring's data (its last scan then stands for one
  // from the data's start on).
  virtual bool RangeGoesRound(std::int64_t /*cursorSample*/, std::int64_t /*markerSample*/) const { return false; }
  // The position in the data of play position `position`.
  virtual std::uint32_t StoredPosition(std::uint32_t position) const { return position; }
  // The bytes of the file from `position` (at most `size`, never past the end of the data but
  // round it for a range that goes round); -1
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
