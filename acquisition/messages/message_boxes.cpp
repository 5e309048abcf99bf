// The message box family.
#include "acquisition/messages/message_boxes.h"

#include "acquisition/messages/program_exception.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"
#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

int ShowBox(ui::HWND owner, const std::string& text, ui::UINT type) {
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
  constexpr std::size_t limit = kMessageBufferChars - 1;
  std::string out;
  auto next = args.begin();
  auto append = [&](std::string_view piece) {
    out.append(piece.substr(0, limit - out.size()));
  };
  for (std::size_t i = 0; i < format.size() && out.size() < limit; ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const std::string_view rest = format.substr(i + 1);
    if (rest[0] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    std::size_t length = 0;
    for (std::string_view conversion : {"s", "d", "u", "ld", "lu"}) {
      if (rest.substr(0, conversion.size()) == conversion) length = conversion.size();
    }
    if (length == 0) {  // not a conversion of ours: kept as it stands
      out.push_back('%');
      continue;
    }
    if (next != args.end()) append(*next++);
    i += length;
  }
  return out;
}

std::string LoadProgramText(ui::HWND owner, StringId id) {
  auto text = ui::LoadStringText(static_cast<ui::UINT>(id));
  if (!text) FatalTextMissing(owner);
  return *text;
}

void MessageTextMissing(ui::HWND owner) {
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
  const ui::HWND owner = BoxState().mainWindow;
  ShowBox(owner, Formatted(owner, id, {}), ui::MB_OK | ui::MB_ICONHAND | ui::MB_SYSTEMMODAL);
  RaiseProgramException(kExceptionFatal);
}

}  // namespace kx::acq
