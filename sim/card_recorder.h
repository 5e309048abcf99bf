// How a stand-alone logger records on its own card. "s3" opens a file whose header is the
// template the host configured in device memory 0x0000-0x05FF (the sample interval at 0x001C, the
// remote flags at 0x006D, the channel records from 0x006E), completed by the instrument: the
// channel count is the scan list's length (0x0602), the header's layout fields, size and end
// mark are its own, the start time is its clock, and the recording's progress (state, write
// position, data bytes) is kept up to date while it records. With remote storage on (0x006D bit
// 0x20) the list's last entry is the storage input, recorded as the event-marker channel (its
// record's channel number 0x49, its words 0).
//
// Scans are taken at the instrument's own clock, whatever interval the header claims: one every
// (list length + divider) ticks of 14400 / (burst + 1) ticks a second (divider at 0x0600, burst
// at 0x05F4), the first on the clock's whole second at or after "s3", the header's start time. Scan k's word for list entry n is the signal of the input
// the list word at 0x0640 + 2n names (bits 0-3: input - 1), LoggerSample.
//
// The file may fill the card's free space. Stop on full (0x0617 bit 0): the recording ends there
// as a complete file, stopped when the scan that found no room was due. Circular memory: the data wrap round as a ring (state 0x80, the start time
// that of physical scan 0, dataBytes the ring). "s0" closes the file: complete (0x00, dataBytes
// and the stop time), or circular complete (0xC0, the write position at the oldest scan and the
// start time that scan's).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kx::sim {

// What the configuration memory tells the logger to record.
struct LoggerSetup {
  unsigned listLength = 0;       // scan-list entries, the storage input included
  unsigned divider = 0;
  unsigned burst = 0;
  bool storageInput = false;     // the list's last entry is the storage input
  bool stopOnFull = false;
  std::vector<uint8_t> inputs;   // per entry: input 1-16 (0 for the storage input)
  // Milliseconds from the first scan to scan k.
  double scanMs(uint64_t k) const { return 1000.0 * k * (listLength + divider) * (burst + 1) / 14400.0; }
};
LoggerSetup LoggerSetupOf(const uint8_t* memory);

// The word a logger records for `input` (1-16; 0 the storage input) at scan k.
int16_t LoggerSample(unsigned input, uint64_t k);

class CardRecording {
 public:
  // Opens a file at the clock's moment (its first scan due on the next whole second); nothing when the list is empty or longer than a card
  // header holds, or `space` has no room for the header and one scan.
  static std::optional<CardRecording> Start(const uint8_t* memory, int64_t clockMs, uint64_t space);

  // Takes the scans due up to the clock's moment; false once a full card has ended the recording.
  bool advanceTo(int64_t clockMs);
  // Takes the scans due and closes the file.
  void stop(int64_t clockMs);

  const std::vector<uint8_t>& file() const { return file_; }  // as the card holds it
  bool recording() const { return !closed_; }
  bool wrapped() const { return taken_ > ringScans_; }
  uint64_t scansTaken() const { return taken_; }
  uint32_t startTime() const { return static_cast<uint32_t>(startMs_ / 1000); }
  const LoggerSetup& setup() const { return setup_; }

 private:
  CardRecording(const LoggerSetup& setup, int64_t startMs, uint64_t ringScans, std::vector<uint8_t> header);
  void take(uint64_t k);
  void updateHeader(int64_t clockMs);
  uint32_t timeOfScan(uint64_t k) const;

  LoggerSetup setup_;
  int64_t startMs_ = 0;
  uint64_t ringScans_ = 0;  // scans the card's space holds
  uint64_t taken_ = 0;
  bool closed_ = false;
  std::vector<uint8_t> file_;
};

}  // namespace kx::sim
