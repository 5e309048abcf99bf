// Message boxes through the host, with the owner disabled and a modal loop while they are up.
#include "ui/window/message_box.h"

#include <memory>
#include <optional>

#include "ui/window/host.h"
#include "ui/window/host_request.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/modal_owner.h"
#include "ui/window/window.h"

namespace ui {
namespace {

// Maps a box type to its buttons in display order; that order also decides the default button and
// the answer given when a box is cut short. MessageBox hands the request to the host and waits in
// a modal loop for the result.
struct BoxButtons {
  UINT type;
  std::vector<int> results;
};
const BoxButtons kBoxButtons[] = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
};

}  // namespace

std::vector<int> MessageBoxButtons(UINT type) {
  for (const auto& b : kBoxButtons) {
    if (b.type == (type & MB_TYPEMASK)) return b.results;
  }
  return {IDOK};
}

int MessageBoxDefaultResult(UINT type) {
  auto buttons = MessageBoxButtons(type);
  // MB_DEFBUTTON2 is 0x100, which shifts to index 1. MB_YESNO with MB_DEFBUTTON3 gives index 2 of
  // two buttons and falls back to the first, IDYES.
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < buttons.size() ? index : 0];
}

const char* MessageBoxButtonText(int result) {
  switch (result) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // Must outlive the wait below, so it is a local of the whole function.
  ModalOwner modalOwner(owner);
  HWND top = modalOwner.window();
  MessageBoxRequest request{top, text, caption, type};
  auto answer = AskHostModal<int>(
      [&](std::function<void(int)> done) { CurrentHost().showMessageBox(request, std::move(done)); });
  // A WM_QUIT that ended the loop early leaves the box unanswered: Cancel where there is one.
  if (!answer) {
    auto buttons = MessageBoxButtons(type);
    // Testing only the last button works because the table lists Cancel last wherever it occurs.
    // MB_YESNO has none and returns its default.
    return buttons.back() == IDCANCEL ? IDCANCEL : MessageBoxDefaultResult(type);
  }
  return *answer;
}

}  // namespace ui
