// The small dialogs that go with recording: User Annotation (USERANNOBOX, the per-channel
// annotation texts of the parameter file's table), Insert Commented Mark (EVTCMNTBOX, the text of
// the next event comment) and the exit prompt (EXITSVBOX). Stored texts are in the OEM set;
// the dialogs show them in the ANSI set.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "acquisition/dialogs/channel_field.h"
#include "acquisition/dialogs/channel_stepping.h"
#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr int kAnnotationChannelEdit = 2500;
inline constexpr int kAnnotationEdit = 2501;
inline constexpr int kEventCommentEdit = 2600;
inline constexpr int kEventCommentNote = 2601;
inline constexpr int kExitText = 2900;
inline constexpr unsigned kAnnotationChars = 32;
inline constexpr unsigned kEventCommentChars = 39;

// One annotation entry: the text (ANSI, at most 32 characters) in OEM, NUL-padded when shorter,
// unterminated at 32 characters; and the text an entry shows.
void StoreAnnotation(ChannelAnnotation& entry, std::string_view ansi);
std::string ShownAnnotation(const ChannelAnnotation& entry);

// User Annotation for `channel`: 1 with `step` naming the channel to reopen the dialog for (or
// none), 0 cancelled.
ui::INT_PTR RunAnnotationDialog(ProgramState& state, ui::HWND owner, const ChannelFieldRules& rules,
                                int channel, ChannelStep& step);

// Insert Commented Mark: 1 with `pendingComment` (OEM) set, 0 cancelled.
ui::INT_PTR RunEventCommentDialog(ui::HWND owner, std::string& pendingComment, bool recording);

struct ExitSetup {
  bool fileOpen = false;
  bool unattended = false;      // started with "-A"
  bool exitOnFull = false;      // acquisitionFlags bit 2
  bool broadcastSync = false;   // acquisitionFlags bit 3
  std::function<void()> broadcastStop;  // posts Stop (106) to all top-level windows
  std::function<bool()> closeDataFile;  // stops, flushes the pending comment, closes: true on success
};
// 1: the window may close; 0: keep running.
ui::INT_PTR RunExitDialog(ui::HWND owner, const ExitSetup& setup);

}  // namespace kx::acq
