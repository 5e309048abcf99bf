// ProgramEdition: what makes one edition of the playback program differ from the other where the
// window asks. KIVREL32 runs the standard edition; the memory-card edition (KPVCARD) hands its own
// record to RunPlaybackProgram. The file layer's differences sit behind the FileEdition the record
// makes; the window's differences are the few fields below.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "playback/file/open_file_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

struct PlaybackProgram;

struct ProgramEdition {
  // The file layer's edition for the program's files (nothing: the standard edition).
  std::function<std::unique_ptr<FileEdition>()> makeFileEdition;
  // Whether the window takes part in the synchronisation of playback windows (KivrelSync,
  // KivrelCmd, KivrelTime and the sync commands).
  bool synchronises = true;
  // The registered message the window listens to after a successful start ("" none) and what it
  // does for one whose wParam's low word is alarmCode and whose lParam is 0. Handled at every
  // nesting depth, also while a dialog of the window is open.
  std::string alarmMessage;
  ui::WPARAM alarmCode = 0;
  std::function<void(PlaybackProgram&, ui::HWND)> onAlarm;
};

// KIVREL32's record.
const ProgramEdition& StandardPlaybackEdition();

}  // namespace kx::pb
