// Questions many units ask of the program's state (see state_queries.h).
#include "acquisition/program/state_queries.h"

#include <algorithm>
#include <cstdio>

#include "acquisition/display/sample_rate.h"
#include "common/control_block.h"

namespace kx::acq {

// Derives answers from the program state on each call and changes nothing, so callers see the
// settings, header and recording as they stand. Storing needs the flag test as well as the byte
// count, because kStoppedFreeBytes is not zero.
bool Storing(const ProgramState& s) {
  AcquisitionControlBlock* cb = s.controlBlock();
  return cb && s.recording.state != 0 && s.recording.freeBytes != 0 &&
         (atomicControlFlags(*cb).load() & ControlFlag::RECORDING) != 0;
}

std::string StoragePercentText(const ProgramState& s) {
  const RecordingState& r = s.recording;
  // This also keeps the unsigned subtraction below from wrapping and the division from meeting
  // zero.
  if (r.state == 0 || r.fileLimit <= r.headerSize) return "     ";
  const double span = r.fileLimit - r.headerSize;
  const std::uint32_t free = r.freeBytes == kStoppedFreeBytes ? 0 : r.freeBytes;
  char text[16];
  // Free bytes above the span count as 0%. With limit 1000, header 200 and 200 free, the span is
  // 800 and the text " 75.0".
  std::snprintf(text, sizeof text, "%5.1f", (span - std::min<double>(free, span)) / span * 100.0);
  return text;
}

int CurrentChannel(const ProgramState& s) {
  const int c = s.calibration.currentChannel;
  // The range test must come before the table is indexed.
  if (c < 0 || c >= static_cast<int>(kChannelTableSize) || !s.enabled[static_cast<unsigned>(c)]) return -1;
  return c;
}

DisplayMode CurrentDisplayMode(const ProgramState& s) {
  return s.displayMode ? *s.displayMode : DisplayModeOfHeader(s.header);
}

std::uint32_t DisplayCompression(const ProgramState& s) {
  const std::uint32_t skipColumns = SkipColumnsFor(std::max<std::uint16_t>(1, s.settings.skipFactor),
                                                   std::max<std::uint16_t>(1, s.header.rateDivisor));
  return DisplayCompressionFor(skipColumns, static_cast<std::uint32_t>(std::max(1, s.header.compressionSetting)));
}

}  // namespace kx::acq
