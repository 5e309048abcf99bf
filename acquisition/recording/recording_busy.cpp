// The scope of a recording operation (see recording_busy.h).
#include "acquisition/recording/recording_busy.h"

#include <utility>
#include <vector>

#include "ui/window/message_queue.h"
#include "ui/window/messages.h"

namespace kx::acq {

// The flag is read before it is set, so a nested scope, such as StopRecording inside
// CloseRecording, is not the outer one and leaves the release to it.
RecordingBusy::RecordingBusy(ProgramState& s) : s_(s), outer_(!s.recording.busy) { s.recording.busy = true; }

RecordingBusy::~RecordingBusy() {
  if (!outer_) return;
  RecordingState& r = s_.recording;
  r.busy = false;
  // Both lists are emptied even without a main window, which drops what was kept.
  const std::vector<unsigned> commands = std::exchange(r.deferred, {});
  const std::vector<unsigned> messages = std::exchange(r.deferredWindowMessages, {});
  if (!s_.mainWindow) return;
  for (unsigned command : commands) ui::PostMessage(s_.mainWindow, ui::WM_COMMAND, command, 0);
  for (unsigned message : messages) ui::PostMessage(s_.mainWindow, message, 0, 0);
}

}  // namespace kx::acq
