// The line-by-line upload of a checked firmware file into the instrument's loader: each record is
// sent as one command that the loader acknowledges with DC1 before the next one goes. Once begun
// the upload runs to the end (an instrument must not keep part of a firmware): only a record the
// loader does not acknowledge stops it. Success is only reported once the last record was
// acknowledged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "devicemanager/firmware/firmware_file.h"

namespace kx::dm {

// NUL "b" "L": switches the instrument into its firmware loader (sent in mode 3).
inline const std::string kFirmwareLoaderStart("\0bL", 3);
inline constexpr int kFirmwareLineMode = 3;

struct FirmwareUploadIo {
  std::function<bool(const std::string& line)> send;  // true when the loader acknowledged it
  std::function<void(int linesSent, const std::string& text)> progress;
  std::function<void(const std::string& line)> log;   // debug log, may be empty
};

enum class FirmwareResult { Done, NotAcknowledged };
struct FirmwareOutcome {
  FirmwareResult result = FirmwareResult::Done;
  int linesSent = 0;  // acknowledged records
};

FirmwareOutcome UploadFirmware(const FirmwareUploadIo& io, const FirmwareFile& file);

// The progress text after `linesSent` records up to file offset `position`: the count, two
// blanks, the share of the file's 128-byte blocks read, "% complete".
std::string FirmwareProgressText(int linesSent, std::uint64_t position, std::uint64_t size);
// Elapsed time as minutes ":" two-digit seconds.
std::string ElapsedMinutesText(std::uint64_t milliseconds);
std::string FirmwareLoadedText(std::uint64_t milliseconds);
std::string NotAcknowledgedText(int line);
// A line left unacknowledged because the connection to the instrument ended.
std::string LinkLostText(int line);

}  // namespace kx::dm
