// Display modes and the display's counter reset.
#include "acquisition/display/display_modes.h"

#include <algorithm>

#include "common/input_units.h"

namespace kx::acq {

std::string_view DisplayModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::scroll: return "Scroll       ";
    case DisplayMode::oscilloscope: return "Oscill       ";
    case DisplayMode::triggered: return "Triggered    ";
    case DisplayMode::triggeredStorage: return "Trgrd Storage";
  }
  return "Scroll       ";
}

// DisplayMode::triggered never comes back from here: the two bits tested separate only the other
// three modes.
DisplayMode DisplayModeOfHeader(const DataFileHeader& h) {
  if (!(h.triggerOptions & kTriggerNotScroll)) return DisplayMode::scroll;
  return (h.triggerLevelWord & kTriggeredStorage) ? DisplayMode::triggeredStorage : DisplayMode::oscilloscope;
}

bool IsScrollMode(DisplayMode mode, const DataFileHeader& h) {
  if (mode == DisplayMode::scroll) return true;
  return mode == DisplayMode::triggeredStorage && (h.fileFlags & kFileFreeRun) && !(h.triggerOptions & kTriggerEraseBar);
}

int SetSweepColumns(std::uint32_t pre, std::uint32_t post, std::uint32_t compression) {
  // Added in 64 bits, since two large 32-bit counts could wrap. A total of 0 must return early, or
  // the subtraction below would wrap.
  const std::uint64_t total = std::uint64_t{pre} + post;
  if (total == 0) return 1;
  // Rounds up so that a partly filled last column counts: 100 + 400 points at compression 3 give
  // 499 / 3 + 1 = 167 columns. A compression of 0 counts as 1.
  return static_cast<int>(std::min<std::uint64_t>((total - 1) / std::max(1u, compression) + 1, 65535));
}

std::int8_t CountTriggerSlope(const DataFileHeader& h, const ChannelRecord* r) {
  const std::int8_t chosen = (h.triggerOptions & kTriggerFallingSlope) ? -1 : 1;
  const bool countsRunAgainstValues = r != nullptr && !IsFrequencyChannel(*r) && r->calSlope < 0;
  return countsRunAgainstValues ? static_cast<std::int8_t>(-chosen) : chosen;
}

void ResetAcqCounters(AcquisitionControlBlock& cb, const CounterResetInputs& in) {
  const DataFileHeader& h = *in.header;
  const bool storage = in.mode == DisplayMode::triggeredStorage;
  cb.triggerScanPos = 0;
  cb.displayTailColumn = 0;
  atomicColumnsProduced(cb).store(0);
  cb.triggerColumn = 0;
  // Triggered Storage keeps the header's points as they stand; the other modes scale them by the
  // number of scanned channels.
  const std::uint32_t multiplier = storage ? 1 : std::max(1u, in.channels);
  if (storage) {
    cb.pretriggerSamples = h.pretriggerPoints;
    cb.posttriggerSamples = h.posttriggerPoints;
  } else {
    cb.pretriggerSamples = static_cast<std::uint16_t>(h.pretriggerPoints * multiplier);
    cb.posttriggerSamples = static_cast<std::uint16_t>(h.posttriggerPoints * multiplier);
  }
  cb.displayMode = in.mode == DisplayMode::scroll ? 0 : h.triggerLevelWord;
  const unsigned t = triggerChannel(h);
  const bool groups = in.t0Protocol || in.series91x;
  const int slot = in.scanPosition ? in.scanPosition(t) : -1;
  std::uint16_t triggerSlot;
  // The header's trigger channel has no slot in the scan. Triggered mode is exempt, and so is
  // channel 255; channel 15 is exempt only when neither t0Protocol nor series91x is set.
  const bool notScanned = in.mode != DisplayMode::triggered && slot < 0 && t != 255 && (groups || t != 15);
  if (notScanned) {
    triggerSlot = 255;
  } else if (storage && (t == 255 || (!groups && in.triggerChannel == 15))) {
    // Slot 256 is given only in Triggered Storage and forces the slope to 0 below, whatever the
    // header says.
    triggerSlot = 256;
  } else {
    triggerSlot = slot < 0 ? 255 : static_cast<std::uint16_t>(slot);
  }
  cb.triggerSlot = triggerSlot;
  const bool freeRun = (h.fileFlags & kFileFreeRun) != 0;
  std::int8_t slope = CountTriggerSlope(h, in.triggerRecord);
  // A slope of 0 replaces the header's choice in Scroll mode, in free run, and where no scanned
  // channel can supply the trigger. Triggered mode keeps its slope even with Free Run on.
  if (in.mode == DisplayMode::scroll || triggerSlot == 256 ||
      ((in.mode == DisplayMode::oscilloscope || storage) && freeRun) || notScanned) {
    slope = 0;
  }
  cb.triggerSlope = slope;
  cb.triggerWindow = static_cast<std::uint16_t>(std::max(0, in.plotColumns) + 2);
  cb.triggerCountdown = 0;
  cb.resetWords218[0] = cb.resetWords218[1] = 0;
  cb.triggerReset = 1;
  // Index and wrap count together give one position in the ring, so both must be read while the
  // caller's ring mutex keeps them in step.
  cb.triggerArmIndex = atomicWriteIndex(cb).load();
  cb.triggerArmWrap = atomicWrapCount(cb).load();
  cb.sampleFlagMask = 3;
  // Uses the slope after it may have been forced to 0, so bit 0 is set only for falling counts:
  // 0x83 for -1, 0x82 for 0 and 1.
  cb.triggerFlags = static_cast<std::uint8_t>(0x82 | (slope < 0 ? 1 : 0));
  cb.acqWindow = in.window;
}

}  // namespace kx::acq
