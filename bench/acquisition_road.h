// One whole acquisition road for the end-to-end benchmark: the simulated instrument of a family
// on a pseudo-terminal COM port, the serial acquisition server KXCOM1nn started through the
// driver library by the acquisition double, and this process following the disk buffer's ring
// as a reader does. Every channel carries a ramp of its own period, so each stored scan
// identifies the scan the instrument sent.
//
// The process-test session does the set-up, ends the server (quit, or kill when it stays) and
// removes the instance folder; the road reaps the server.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/process_usage.h"
#include "bench/scan_sequence_check.h"
#include "testing/server/acquisition_double.h"
#include "testing/server/server_session.h"
#include "sim/waveform.h"

namespace kx::bench {

struct FamilyRun {
  const char* name;
  uint8_t code;        // device code letter (or the raw codes 4, 5)
  uint16_t channels;
  int32_t baud;        // port speed the road runs at
};

// What one measurement window saw.
struct RoadMeasurement {
  double seconds = 0;
  uint64_t samples = 0;      // samples stored in the ring during the window
  uint32_t serverGaps = 0;   // the server's gapCount over the window
  uint64_t readerLapped = 0; // times this reader fell a whole ring behind
  uint64_t scansSent = 0;    // scans the instrument sent during the window
  UsageRate server;          // the server's CPU share, wake-ups and bytes read per second
  double serverOtherThreadWakeUpsPerS = 0;  // wake-ups of the server's threads but its main one
  UsageRate bare;            // a bare reader of the server's bytes per second (bare_reader.h),
                             // running beside it over the same window
};

class AcquisitionRoad {
 public:
  // Sets the road up and starts the scan with the instrument sending scansPerSecond (the
  // simulator may cap it: see sentScansPerSecond). Check error() before use.
  AcquisitionRoad(const FamilyRun& family, int comPort, double scansPerSecond);
  ~AcquisitionRoad();
  AcquisitionRoad(const AcquisitionRoad&) = delete;
  AcquisitionRoad& operator=(const AcquisitionRoad&) = delete;

  const std::string& error() const { return error_; }
  double sentScansPerSecond() const { return sentRate_; }

  // Follows the ring for the given time once the first scans arrived, checking every stored
  // scan with check (built by sequenceCheck()).
  RoadMeasurement measure(double seconds, ScanSequenceCheck& check);
  std::unique_ptr<ScanSequenceCheck> sequenceCheck() const;

 private:
  bool setUp(double scansPerSecond);
  bool startScan();
  uint64_t storedSamples();  // samples ever stored: wraps x ring size + write index
  uint64_t scansSent();
  // Copies the samples stored since `from` (at most one ring) and returns the new total.
  uint64_t copyNew(uint64_t from, std::vector<int16_t>& out, bool* lapped);

  FamilyRun family_;
  testing::ServerSession session_;
  std::optional<testing::StoredSampleCount> storedCount_;
  bool listFamily_ = false;    // the host downloads the scan list
  bool streamFamily_ = false;  // started by command 25 instead of the binary start command
  std::string error_;
  double sentRate_ = 0;
  std::vector<uint16_t> channelWords_;
  sim::WaveformTable waves_;
  std::vector<uint32_t> scanChannels_;
};

}  // namespace kx::bench
