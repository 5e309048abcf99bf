// Start and stop of recording to the card and formatting the card, for the selected instrument:
// the questions, messages and commands by the card's status. The caller connects before and,
// unless the outcome is a communication error (the connection is then left as it is), releases
// afterwards; after a recording change it pauses 500 ms and runs a discovery so that the device
// list shows the new state.
//
// Card status by the free space S of "Z0": below 0 not formatted as the instrument expects,
// 0 no card, 1-2048 full, above 2048 room for recording. Recording state by "A5": "0" idle,
// "1" recording, "X" (or -1) an error condition.
#pragma once

#include <functional>
#include <string>

#include "devicemanager/command_exchange.h"

namespace kx::dm {

struct CardControlIo {
  CommandExchange exchange;
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<bool(const std::string& text, const std::string& caption)> ask;  // true for Yes
};

enum class CardControlEnd {
  CommunicationError,  // "Error communicating with Device." was shown
  Release,             // release the connection
  ReleaseAndRefresh,   // release, pause 500 ms, run a discovery
};

// "s3" and "s0" get no answer: the recording state is asked again afterwards, so that a start the
// instrument refused (a configuration without a channel to scan, a card it cannot write) or a
// stop it did not take is reported instead of passing in silence.
inline constexpr char kRecordingNotStarted[] =
    "The instrument did not start recording to SD Memory.  Check that Stand-alone Setup configured it with at "
    "least one channel and that its SD card can be written.";
inline constexpr char kRecordingNotStopped[] = "The instrument did not stop recording to SD Memory.";

// Firmware revisions above this one answer the card presence query "Z5".
inline constexpr double kCardPresenceRevision = 2.045;
inline constexpr int kCardRefreshPauseMs = 500;

CardControlEnd ToggleCardRecording(const CardControlIo& io, bool stop, double firmwareRevision);
CardControlEnd FormatCard(const CardControlIo& io);

}  // namespace kx::dm
