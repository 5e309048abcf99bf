// The open recording as analog-output playback reads and marks it: blocks through the file
// layer's block reader and single words at the offsets the file's edition maps them to (a
// circular card recording keeps its play positions in time order), mark words written with the
// file held for writing and the display's whole-file column following, the rings through the
// window's callback.
#pragma once

#include <functional>

#include "playback/dac/dac_file.h"
#include "playback/file/sample_reader.h"
#include "playback/marks/mark_edit.h"

namespace kx::pb::dac {

class RecordingFile : public DacFile {
 public:
  // `marks` carries the file, the loaded sample block and the whole-file columns; `blockSize`
  // the block size of the reads.
  RecordingFile(MarkEditContext& marks, std::uint32_t blockSize);

  DacFileShape shape() const override;
  // RecordingOrderScans: round the write position of a ring still written round.
  ScanRange PlayedScans(std::int64_t cursorSample, std::int64_t markerSample, int compression) const override;
  bool RangeGoesRound(std::int64_t cursorSample, std::int64_t markerSample) const override;
  std::uint32_t StoredPosition(std::uint32_t position) const override;
  std::int64_t ReadBlock(std::uint32_t position, std::uint8_t* out, std::uint32_t size) override;
  std::optional<std::int16_t> ReadWord(std::uint32_t position) override;
  bool WriteWord(std::uint32_t position, std::int16_t word) override;
  void EndEdit() override;
  void ShowMark(std::uint32_t scanPosition, unsigned channel, int bits, bool up, bool clear) override {
    if (showMark) showMark(StoredPosition(scanPosition), channel, bits, up, clear);
  }

  std::function<void(std::uint32_t, unsigned, int, bool, bool)> showMark;

 private:
  OpenFileState& file() const { return *marks_.file; }
  // The bytes of a ring's whole scans when the file is one still written round, else 0.
  std::uint64_t RingBytes() const;

  MarkEditContext& marks_;
  SampleBlockBuffer blocks_;
  bool editing_ = false;
  long writtenBefore_ = 0;  // marks_.wordsWritten when the edit began
};

// The buttons of the dialog that a file allows: Mark Up never on the first channel; no mark
// edits in a packed file.
struct DacMarkButtons {
  bool markUp = false, markDown = false, clearMarks = false;
};
DacMarkButtons MarkButtonsFor(unsigned channel, bool packed);

}  // namespace kx::pb::dac
