// The channel annotations in the window: Edit, User Annotation (210) with its dialog USERANNOBOX
// ("Channel Annotation": one line per channel, one text of at most 39 characters edited at a
// time, OK rewriting the file's annotation block), and Options, User Annotation (915), which
// shows or hides the annotations in the strips.
#pragma once

#include <functional>
#include <string>

#include "common/file_trailer.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr int kAnnotationList = 4600, kAnnotationEdit = 4601;
inline constexpr std::size_t kUserAnnotationChars = kEditedAnnotationMaxChars;

// Edit, User Annotation on a finished file (a command of the window's table: 0).
int UserAnnotationCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);
// Options, User Annotation: toggles the annotations in the strips (0).
int ShowAnnotationsCommand(PlaybackProgram& p, ui::HWND window, ui::UINT command);

// The text the strips show for a real channel (empty for none).
std::function<std::string(int)> StripAnnotations(const PlaybackProgram& p);
// The strip tile again from the grid and annotation options, and the column transfer they call
// for.
void RebuildStripTile(PlaybackProgram& p);

// USERANNOBOX over the viewed file: `writable` when its handle may write. 1 when the annotations
// were rewritten, else 0.
int UserAnnotationDialog(PlaybackProgram& p, ui::HWND window, bool writable);

}  // namespace kx::pb
