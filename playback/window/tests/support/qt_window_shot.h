// For the tests that look at a playback window under the Qt host (offscreen): the program run in
// this process in a fresh working folder with a zero parameter file, its window saved as a PNG
// once the display is full, then closed. KX_KEEP_PNG names a path the picture is copied to, for a
// look at it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/tests/support/child_process.h"
#include "playback/window/program/program_edition.h"
#include "playback/window/program/program_state.h"

namespace kx::pb::test {

struct WindowShot {
  int exitCode = -1;
  bool saved = false;
  std::string png;  // in the working folder, which stays until the shot ends
};

class QtWindowShot {
 public:
  // Makes the working folder (the current folder until the object ends) with DIZERARO.BIN.
  QtWindowShot();
  ~QtWindowShot();
  // Runs the program as `edition` with `arguments`; `ready` (when given) is asked on every idle
  // turn with the display full and may act on the window (false: not yet). The picture is
  // saved once it says true.
  WindowShot Run(const std::vector<std::string>& arguments, const ProgramEdition& edition = StandardPlaybackEdition(),
                 const std::function<bool(PlaybackProgram&)>& ready = {});
  std::string folder() const { return work_.path(); }

 private:
  kxtest::TempFolder work_;
  std::string home_;
};

}  // namespace kx::pb::test
