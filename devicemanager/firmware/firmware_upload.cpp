// The firmware upload loop and its texts.
#include "devicemanager/firmware/firmware_upload.h"

#include <cstdio>

namespace kx::dm {
namespace {

// Sends the records of a firmware file one by one through callbacks and builds the texts that
// report on it. UploadFirmware has no link of its own: io.send delivers a record and tells whether
// to go on, and file.lineEnds gives the file position for the progress text. Progress is counted
// in whole blocks of this size.
constexpr std::uint64_t kReadBlock = 128;

// Rounds up, so 100 bytes are 1 block and 129 are 2.
std::uint64_t blocks(std::uint64_t bytes) { return (bytes + kReadBlock - 1) / kReadBlock; }

}  // namespace

FirmwareOutcome UploadFirmware(const FirmwareUploadIo& io, const FirmwareFile& file) {
  FirmwareOutcome outcome;
  for (std::size_t i = 0; i < file.records.size(); ++i) {
    // Logged before sending, so a refused record is in the log too.
    if (io.log) io.log("Line:" + std::to_string(outcome.linesSent) + " Data: " + file.records[i]);
    if (!io.send(file.records[i])) {
      outcome.result = FirmwareResult::NotAcknowledged;
      return outcome;
    }
    // Counted only after the acknowledgement; on a refusal the outcome holds the records accepted
    // before it.
    ++outcome.linesSent;
    if (io.progress)
      io.progress(outcome.linesSent, FirmwareProgressText(outcome.linesSent, file.lineEnds[i], file.size));
  }
  return outcome;
}

std::string FirmwareProgressText(int linesSent, std::uint64_t position, std::uint64_t size) {
  const std::uint64_t total = blocks(size);
  // An empty file counts as complete, which avoids dividing by zero.
  const double percent = total == 0 ? 100.0 : 100.0 * static_cast<double>(blocks(position)) / total;
  char text[64];
  std::snprintf(text, sizeof text, "%d  %.1f%% complete", linesSent, percent);
  return text;
}

std::string ElapsedMinutesText(std::uint64_t milliseconds) {
  const std::uint64_t seconds = milliseconds / 1000;
  char text[32];
  // Part seconds are dropped, and minutes run on past 59 because there are no hours.
  std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                static_cast<unsigned long long>(seconds % 60));
  return text;
}

std::string FirmwareLoadedText(std::uint64_t milliseconds) {
  return "New firmware loaded successfully in " + ElapsedMinutesText(milliseconds);
}

std::string NotAcknowledgedText(int line) {
  return "The instrument did not acknowledge line " + std::to_string(line) +
         " of the firmware file.  The upload was stopped.";
}

std::string LinkLostText(int line) {
  return "The connection to the instrument was lost at line " + std::to_string(line) +
         " of the firmware file.  The upload was stopped.";
}

}  // namespace kx::dm
