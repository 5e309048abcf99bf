// The scope of a recording operation (a recording command, Stop, Close, the file-full handling):
// while one runs, its waits and boxes pump the program's messages, and what arrives meanwhile
// that would change the file waits for it.
#pragma once

#include "acquisition/program/program_state.h"

namespace kx::acq {

// Marks a recording operation as running for its scope. Meanwhile the display update's
// file-full check does not run, and the recording commands and the window's close that arrive
// are kept and posted again when the outermost operation ends, so that nothing closes or stops
// the file inside an operation that is changing it.
class RecordingBusy {
 public:
  explicit RecordingBusy(ProgramState& state);
  ~RecordingBusy();
  RecordingBusy(const RecordingBusy&) = delete;
  RecordingBusy& operator=(const RecordingBusy&) = delete;

 private:
  ProgramState& s_;
  bool outer_;
};

}  // namespace kx::acq
