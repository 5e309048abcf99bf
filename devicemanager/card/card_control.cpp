// Card recording start and stop, and card formatting.
#include "devicemanager/card/card_control.h"

#include "devicemanager/card/card_queries.h"
#include "devicemanager/globals/number_text.h"

namespace kx::dm {
namespace {

// Starts or stops card recording and formats the card, talking to the instrument and the user only
// through CardControlIo. Both functions ask for the card's status first and act only after the
// user agrees. Each way out returns a CardControlEnd, which tells the caller how to go on; an
// unanswered query before the question ends in CommunicationError.
constexpr char kFormatCaption[] = "Format SD Card";
// The limit itself counts as full: 2048 is refused, 2049 goes on.
constexpr std::int32_t kFullLimit = 2048;

// "A5" as a number; "X" stands for the error state -1.
std::optional<int> askRecordingState(const CommandExchange& exchange) {
  for (int tries = 0; tries < kQueryTries; ++tries) {
    const std::string reply = exchange("A5", -1);
    if (reply == "X") return -1;
    // An empty or non-numeric reply uses up one try, while "X" above ends the loop at once.
    if (const auto value = ParseInteger(reply); value && !reply.empty()) return *value;
  }
  return std::nullopt;
}

}  // namespace

CardControlEnd ToggleCardRecording(const CardControlIo& io, bool stop, double firmwareRevision) {
  // Firmware up to this revision is not asked for card presence and goes straight to the status
  // query.
  if (firmwareRevision > kCardPresenceRevision) {
    const auto present = AskCardPresence(io.exchange);
    if (!present) {
      io.message(kErrorCommunicating, "");
      return CardControlEnd::CommunicationError;
    }
    if (*present == 0) {
      io.message("No SD Memory card detected.", "");
      return CardControlEnd::Release;
    }
  }
  const auto status = AskCardStatus(io.exchange);
  if (!status) {
    io.message(kErrorCommunicating, "");
    return CardControlEnd::CommunicationError;
  }
  const std::int32_t space = CardSpace(*status);
  // The sign is tested before the limit, because negative and zero values would also pass as full.
  if (space < 0) {
    io.message("SD Memory card has invalid format.  Please format SD and try again.", kFormatCaption);
    return CardControlEnd::ReleaseAndRefresh;
  }
  if (space == 0) {
    io.message("No SD Memory card detected.", kFormatCaption);
    return CardControlEnd::ReleaseAndRefresh;
  }
  if (space <= kFullLimit) {
    io.message("SD Memory card is full.", "SD Memory Card Full");
    return CardControlEnd::ReleaseAndRefresh;
  }
  const auto state = askRecordingState(io.exchange);
  if (!state) {
    io.message(kErrorCommunicating, "");
    return CardControlEnd::CommunicationError;
  }
  // A request that matches the current state, such as start while already recording, falls through
  // all branches without a message.
  if (*state == 0 && !stop) {
    if (io.ask("Do you want to Start Recording to SD Memory? ", "")) {
      io.exchange("s3", 0);
      // The state is read back after the command; an unanswered query or -1 also differs from 1
      // and counts as not started.
      if (askRecordingState(io.exchange) != 1) io.message(kRecordingNotStarted, "");
    }
  } else if (*state == 1 && stop) {
    if (io.ask("Do you want to Stop Recording to SD Memory? ", "")) {
      io.exchange("s0", 0);
      if (askRecordingState(io.exchange) != 0) io.message(kRecordingNotStopped, "");
    }
  } else if (*state == -1) {
    io.message("The KX913 is in an error condition, please reset hardware. ", "");
  }
  return CardControlEnd::ReleaseAndRefresh;
}

CardControlEnd FormatCard(const CardControlIo& io) {
  const auto status = AskCardStatus(io.exchange);
  if (!status) {
    io.message(kErrorCommunicating, "");
    return CardControlEnd::CommunicationError;
  }
  // Only zero stops here. A negative value, which ToggleCardRecording reports as an invalid
  // format, may go on to be formatted.
  if (CardSpace(*status) == 0) {
    io.message("No SD card detected.", kFormatCaption);
    return CardControlEnd::Release;
  }
  if (io.ask("Formatting the SD card will delete all files on the SD card.  Are you sure you want to format "
             "the SD card?",
             kFormatCaption)) {
    // Any reply other than "V", an empty one included, is reported as a failure.
    const bool done = io.exchange("FX", -1) == "V";
    io.message(done ? "Formatting completed." : "Formatting failed.  Memory card may be locked, full or damaged.",
               kFormatCaption);
  }
  return CardControlEnd::Release;
}

}  // namespace kx::dm
