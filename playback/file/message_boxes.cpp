// The playback program's message boxes.
#include "playback/file/message_boxes.h"

#include "playback/file/program_exception.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"
#include "ui/window/string_table.h"

namespace kx::pb {
namespace {

// Shows the program's message boxes: a text is loaded by its id, filled with its arguments and
// passed to ShowBox, which beeps first and then returns the button chosen. The type carries icon
// and sound together, as the icon bits cut out of it select the beep.
int ShowBox(ui::HWND owner, const std::string& text, ui::UINT type) {
  ui::MessageBeep(type & ui::MB_ICONMASK);
  return ui::MessageBox(owner, text, kPlaybackCaption, type);
}

}  // namespace

// Returned by reference so that the owner can be set through the call.
ui::HWND& PlaybackBoxOwner() {
  static ui::HWND owner = 0;
  return owner;
}

std::string LoadPlaybackText(ui::HWND owner, PbString id) {
  auto text = ui::LoadStringText(static_cast<ui::UINT>(id));
  // ReportStringLoadFailure does not return, so the text is present when it is dereferenced below.
  if (!text) ReportStringLoadFailure(owner);
  return *text;
}

int AskByIdWithTexts(ui::HWND owner, PbString id, ui::UINT type, std::string_view text1,
                     std::string_view text2) {
  return ShowBox(owner, ui::FormatText(LoadPlaybackText(owner, id), {text1, text2}), type);
}

int MessageById(ui::HWND owner, PbString id) {
  return ShowBox(owner, ui::FormatText(LoadPlaybackText(owner, id), {}),
                 ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

int MessageByIdWithText(ui::HWND owner, PbString id, std::string_view text) {
  return AskByIdWithTexts(owner, id, ui::MB_OK | ui::MB_ICONEXCLAMATION, text);
}

int MessageByIdWithTwoTexts(ui::HWND owner, PbString id, std::string_view text1,
                            std::string_view text2) {
  return AskByIdWithTexts(owner, id, ui::MB_OK | ui::MB_ICONEXCLAMATION, text1, text2);
}

int ErrorByIdWithText(ui::HWND owner, PbString id, std::string_view text) {
  return AskByIdWithTexts(owner, id, ui::MB_OK | ui::MB_ICONHAND, text);
}

void ReportStringLoadFailure(ui::HWND owner) {
  // Uses the built-in text, since loading another one could fail and lead back here.
  ShowBox(owner, kTextMissing, ui::MB_OK | ui::MB_ICONHAND | ui::MB_SYSTEMMODAL);
  RaiseProgramException(kExceptionFileLost);
}

void FailOutOfMemory(PbString id) {
  const ui::HWND owner = PlaybackBoxOwner();
  // If this text cannot be loaded, kExceptionFileLost is raised from here instead of the
  // out-of-memory exception.
  ShowBox(owner, ui::FormatText(LoadPlaybackText(owner, id), {}),
          ui::MB_OK | ui::MB_ICONHAND | ui::MB_SYSTEMMODAL);
  RaiseProgramException(kExceptionOutOfMemory);
}

}  // namespace kx::pb
