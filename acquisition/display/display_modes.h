// The display modes of the live display (Scroll, Oscilloscope, Triggered, Triggered Storage) as
// the data-file header carries them, whether a mode scrolls or sweeps, the sweep width of
// Triggered mode, and the display's part of the control block's counter reset.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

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

// What the counter reset needs besides the control block.
struct CounterResetInputs {
  const DataFileHeader* header = nullptr;
  DisplayMode mode = DisplayMode::scroll;
  std::function<int(unsigned)> scanPosition;  // slot of an enabled channel, -1 when not enabled
  unsigned channels = 1;                      // scanned channels
  bool t0Protocol = false;
  bool series91x = false;
  unsigned triggerChannel = 0;                // the trigger dialog's channel
  int plotColumns = 0;
  std::uint32_t window = 0;
};

// Writes the counters and trigger fields of a reset (the caller holds the ring mutex).
void ResetAcqCounters(AcquisitionControlBlock& cb, const CounterResetInputs& in);

}  // namespace kx::acq
