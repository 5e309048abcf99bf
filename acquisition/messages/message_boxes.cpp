// The message box family.
#include "acquisition/messages/message_boxes.h"

#include "acquisition/messages/program_exception.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"
#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

// Shows numbered texts in message boxes. The Ask, Warn and Error routines load a text by its id,
// put in their arguments and pass it with buttons and icon to ShowBox. When the text cannot be
// loaded, LoadProgramText does not return: FatalTextMissing shows a fixed text and raises an
// exception. AskTakeOver loads its own two texts, because it has to go on without them.
int ShowBox(ui::HWND owner, const std::string& text, ui::UINT type) {
  // Only the icon bits choose the sound, so the button and default-button bits are masked out.
  ui::MessageBeep(type & ui::MB_ICONMASK);
  return ui::MessageBox(owner, text, kBoxCaption, type);
}

std::string Formatted(ui::HWND owner, StringId id, std::initializer_list<std::string_view> args) {
  return FormatMessageText(LoadProgramText(owner, id), args);
}

}  // namespace

MessageBoxState& BoxState() {
  static MessageBoxState state;
  return state;
}

std::string FormatMessageText(std::string_view format,
                              std::initializer_list<std::string_view> args) {
  return ui::FormatText(format, args, kMessageBufferChars - 1);
}

std::string LoadProgramText(ui::HWND owner, StringId id) {
  auto text = ui::LoadStringText(static_cast<ui::UINT>(id));
  // FatalTextMissing does not return, so the dereference below is reached only with a loaded text.
  if (!text) FatalTextMissing(owner);
  return *text;
}

void MessageTextMissing(ui::HWND owner) {
  // The text is a constant, not a table entry, so this report cannot fail in the same way and call
  // itself again.
  ShowBox(owner, kTextMissing, ui::MB_OK | ui::MB_ICONHAND);
}

void FatalTextMissing(ui::HWND owner) {
  MessageTextMissing(owner);
  RaiseProgramException(kExceptionTextMissing);
}

int AskBox(ui::HWND owner, StringId id) {
  return ShowBox(owner, Formatted(owner, id, {}), ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION);
}

int AskYesNoSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2) {
  return ShowBox(owner, Formatted(owner, id, {arg1, arg2}), ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2);
}

int AskTakeOver(ui::HWND owner) {
  auto caption = ui::LoadStringText(static_cast<ui::UINT>(StringId::deviceAlreadyOpen));
  auto text = ui::LoadStringText(static_cast<ui::UINT>(StringId::takeOverQuestion));
  // One report covers either or both texts missing; each missing one is then replaced by its
  // constant.
  if (!caption || !text) MessageTextMissing(owner);
  ui::MessageBeep(ui::MB_ICONEXCLAMATION);
  return ui::MessageBox(owner, text ? *text : kTextMissing, caption ? *caption : kBoxCaption,
                        ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION);
}

void WarnBox(ui::HWND owner, StringId id) {
  ShowBox(owner, Formatted(owner, id, {}), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}
void WarnBoxS(ui::HWND owner, StringId id, std::string_view arg) {
  ShowBox(owner, Formatted(owner, id, {arg}), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}
void WarnBoxSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2) {
  ShowBox(owner, Formatted(owner, id, {arg1, arg2}), ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

void ErrorBox(ui::HWND owner, StringId id) {
  ShowBox(owner, Formatted(owner, id, {}), ui::MB_OK | ui::MB_ICONHAND);
}
void ErrorBoxS(ui::HWND owner, StringId id, std::string_view arg) {
  ShowBox(owner, Formatted(owner, id, {arg}), ui::MB_OK | ui::MB_ICONHAND);
}
void ErrorBoxSs(ui::HWND owner, StringId id, std::string_view arg1, std::string_view arg2) {
  ShowBox(owner, Formatted(owner, id, {arg1, arg2}), ui::MB_OK | ui::MB_ICONHAND);
}

void FatalBox(StringId id) {
  // Until the main window is stored here the owner is 0, and the box has no owner window.
  const ui::HWND owner = BoxState().mainWindow;
  ShowBox(owner, Formatted(owner, id, {}), ui::MB_OK | ui::MB_ICONHAND | ui::MB_SYSTEMMODAL);
  // Runs only after the box is closed. If the text could not be loaded, kExceptionTextMissing has
  // already been raised in Formatted and this line is not reached.
  RaiseProgramException(kExceptionFatal);
}

}  // namespace kx::acq
