// Analog-output playback of one channel of the open recording over the range between the
// waveform cursor and the time marker: the shared output buffer with a block in each half, the
// output started at the resume position, the refill that keeps the filled limit ahead of the
// output, the end of the range, pause and abort, marks put into the played channel at the output
// position (or at the next start while stopped) and Clear Marks. The dialog drives it: buttons
// call in, its 1 ms timer calls Tick.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "helpers/dac_output/dac_device.h"
#include "platform/shared_memory.h"
#include "playback/dac/dac_file.h"

namespace kx::pb::dac {

inline constexpr int kMsgChannelOneUp = 121;   // "Cannot insert channel 1 positive-going mark."
inline constexpr int kMsgToggleChannelOne = 57;  // "Cannot toggle channel 1 mark."
inline constexpr int kMsgNoVdmMemory = 381;    // "Not enough VDM memory for DAC Playback."

enum class MarkResult { kWritten, kPending, kIgnored, kRefused121, kRefused57, kFileError };

class DacPlayback {
 public:
  // `bufferName` names the shared output buffer ("kxFileBuf" and the library's code), `blockSize`
  // the file layer's block size (32768 or 512).
  DacPlayback(dacout::DacDevice& device, DacFile& file, std::string bufferName, std::uint32_t blockSize);

  // False when the output buffer cannot be created (message 381).
  bool CreateBuffer();
  // The range of the display columns from the cursor's to the marker's (`compression` scans
  // each, CursorMarkerScans), at most the end of the data; the output is set at its start.
  void SetRange(std::int64_t cursorSample, std::int64_t markerSample, int compression);
  void SetChannel(unsigned channel);  // a pending mark is dropped

  // Start/Resume; what became of a mark asked for while stopped (none without one).
  std::optional<MarkResult> Start();
  enum class TickResult { kRunning, kEnded, kIdle };
  TickResult Tick();            // the refill timer
  void Pause();
  void Abort();
  // Exit and Abort and Go: the output stopped, the position it reached kept as the resume
  // position (the cursor's target for Abort and Go).
  void Leave();
  MarkResult Mark(bool up);
  MarkResult ClearMarks();

  bool playing() const { return playing_; }
  unsigned channel() const { return channel_; }
  std::uint32_t startPos() const { return startPos_; }
  std::uint32_t endPos() const { return endPos_; }
  std::uint32_t resumePos() const { return resumePos_; }
  std::uint32_t filledPos() const { return filledPos_; }
  int pendingMark() const { return pendingMark_; }
  // The gap count shown (the device's miss counter less the start's own).
  std::uint32_t gapsShown() const { return shownGaps_ > 0 ? shownGaps_ - 1 : 0; }

 private:
  void StopOutput();
  std::uint32_t ChannelOffset() const { return 2 * channel_; }
  // Reads the block holding `position` into its half; the position just past the bytes read.
  std::int64_t LoadBlock(std::uint32_t position);
  MarkResult WriteMark(std::uint32_t position, bool up);

  dacout::DacDevice& device_;
  DacFile& file_;
  std::string bufferName_;
  std::uint32_t blockSize_;
  plat::SharedMapping buffer_;
  std::int64_t halfBlock_[2] = {-1, -1};  // block index each half holds

  unsigned channel_ = 0;
  std::uint32_t startPos_ = 0, endPos_ = 0, resumePos_ = 0, filledPos_ = 0, outPos_ = 0;
  bool playing_ = false;
  int pendingMark_ = 0;
  std::uint32_t shownGaps_ = 1;
};

}  // namespace kx::pb::dac
