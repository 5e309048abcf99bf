// The display modes of the live display (Scroll, Oscilloscope, Triggered, Triggered Storage) as
// the data-file header carries them, whether a mode scrolls or sweeps, the sweep width of
// Triggered mode, and the display's part of the control block's counter reset.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/channel_record.h"
#include "common/control_block.h"
#include "common/data_file_header.h"

namespace kx::acq {

enum class DisplayMode : int { scroll = 0, oscilloscope = 1, triggered = 2, triggeredStorage = 3 };

// The status text of a mode (13 characters).
std::string_view DisplayModeName(DisplayMode mode);
// The mode a header gives when read back: bit 14 of word 104 alone is Oscilloscope, with bit 1
// of word 106 Triggered Storage; neither is Scroll.
DisplayMode DisplayModeOfHeader(const DataFileHeader& header);
// Scroll mode, and Triggered Storage with Free Run on and Erase Bar off, scroll; the others sweep.
bool IsScrollMode(DisplayMode mode, const DataFileHeader& header);
// Columns of a triggered sweep: (pre + post - 1) div compression + 1.
int SetSweepColumns(std::uint32_t pretrigger, std::uint32_t posttrigger, std::uint32_t compression);

// The way the trigger channel's counts run through the level when its value takes the slope the
// header holds (1 rising, -1 falling). The slope is chosen in the units the trigger dialog shows
// the level in: the channel's engineering units, which on a falling calibration line fall as the
// counts rise; a frequency channel's level is shown in volts of its input line, which rise with
// the counts. Without a record the counts take the header's slope.
std::int8_t CountTriggerSlope(const DataFileHeader& header, const ChannelRecord* triggerRecord);

// What the counter reset needs besides the control block.
struct CounterResetInputs {
  const DataFileHeader* header = nullptr;
  DisplayMode mode = DisplayMode::scroll;
  std::function<int(unsigned)> scanPosition;  // slot of an enabled channel, -1 when not enabled
  unsigned channels = 1;                      // scanned channels
  bool t0Protocol = false;
  bool series91x = false;
  unsigned triggerChannel = 0;                // the trigger dialog's channel
  const ChannelRecord* triggerRecord = nullptr;  // the header's trigger channel's record, if any
  int plotColumns = 0;
  std::uint32_t window = 0;
};

// Writes the counters and trigger fields of a reset (the caller holds the ring mutex).
void ResetAcqCounters(AcquisitionControlBlock& cb, const CounterResetInputs& in);

}  // namespace kx::acq
