// GOTIMEBOX on whole seconds (the shared dialog on the edition's time base) and the modeless
// SEARCHINGBOX of the memory-card edition.
#include "playback/card/card_dialogs.h"

#include "playback/card/card_time.h"
#include "playback/measure/go_time_dialog.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"

namespace kx::pb::card {
namespace {

// Supplies the shared go-to-time dialog with card times through two callbacks, and keeps a Cancel
// button alive while a long search occupies the thread. The search box has no message loop of its
// own: each call of Cancelled() handles one message, and the dialog procedure run by that message
// sets the flag the call then returns. RegisterCardDialogs has to run before either dialog is
// made, because both are created from registered templates.
const ui::DWORD kButton = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};

}  // namespace

void RegisterCardDialogs() {
  RegisterGoTimeDialog();
  const char* const lines[] = {"KPV for MMC is searching data for event markers. To",
                               "avoid delays opening future files that do not require",
                               "remote options, in UnitDesk V1.45 or later make",
                               "sure they are unchecked and reconfigure the device.",
                               "To avoid another delay the next time this file is",
                               "opened, click File, Save and Save All.",
                               "To quit searching and skip this file, click Cancel."};
  ui::DialogTemplate box{"SEARCHINGBOX", "Searching for Event Markers", ui::RECT{0, 0, 220, 110},
                         ui::DialogTemplate{}.style, {}};
  for (int i = 0; i < 7; ++i) box.items.push_back({-1, "Static", lines[i], ui::RECT{6, 6 + 10 * i, 214, 15 + 10 * i}, ui::WS_VISIBLE});
  box.items.push_back({ui::IDCANCEL, "Button", "Cancel", ui::RECT{85, 88, 135, 102}, kButton | ui::BS_DEFPUSHBUTTON});
  ui::RegisterDialogTemplate(box);
}

int GoTimeDialog(ui::HWND owner, OpenFileState& state, TimePositions& positions, std::int64_t cursorSample,
                 std::int64_t& chosenScan, const PositionView& view) {
  // Samples are interleaved by channel: with N = 8, sample 50 lies in scan 6. Without channels the
  // search starts from scan 0.
  const std::int64_t cursorScan = state.N ? cursorSample / state.N : 0;
  GoTimeSource source;
  // The shared dialog takes times with whole seconds in the upper 32 bits; the lower half, the
  // fraction, is left 0.
  source.cursorTime = [&] { return std::uint64_t{SampleToTime(state, positions, cursorSample, view)} << 32; };
  // Whole seconds: the fraction of the typed seconds is dropped.
  source.scanAt = [&](std::uint64_t time) {
    const GoToTimeResult found = FindTimePosition(state, positions, static_cast<std::uint32_t>(time >> 32), cursorScan, view);
    return state.scanBytes ? static_cast<std::int64_t>((found.fileOffset - state.dataStart) / state.scanBytes) : 0;
  };
  source.editLimit = 8;
  return GoToTimeDialog(owner, source, chosenScan);
}

SearchingBox::SearchingBox(ui::HWND mainWindow) : main_(mainWindow) {
  // The focus is noted before the main window is disabled and the box takes it, so that the
  // destructor can give it back.
  focusBefore_ = ui::GetFocus();
  if (main_) ui::EnableWindow(main_, ui::FALSE);
  box_ = ui::CreateDialogParam(
      "SEARCHINGBOX", focusBefore_ ? focusBefore_ : main_,
      [this](ui::HWND dialog, ui::UINT msg, ui::WPARAM, ui::LPARAM) -> ui::INT_PTR {
        if (msg == ui::WM_INITDIALOG) {
          ui::SetFocus(ui::GetDlgItem(dialog, ui::IDCANCEL));
          return ui::TRUE;
        }
        // The command's id is not looked at, since Cancel is the box's only button; Esc arrives as
        // the same command through IsDialogMessage.
        if (msg != ui::WM_COMMAND) return ui::FALSE;
        cancelled_ = true;
        // Enabled before the box goes, or Windows would activate some other window while the main
        // one is still disabled.
        if (main_) ui::EnableWindow(main_, ui::TRUE);
        ui::DestroyWindow(dialog);
        box_ = 0;
        return ui::TRUE;
      },
      0);
}

SearchingBox::~SearchingBox() {
  // After a Cancel the dialog procedure has already enabled the main window and set box_ to 0, so
  // neither step is repeated.
  if (main_ && !cancelled_) ui::EnableWindow(main_, ui::TRUE);
  if (box_) ui::DestroyWindow(box_);
  if (focusBefore_ && ui::IsWindow(focusBefore_)) ui::SetFocus(focusBefore_);
}

bool SearchingBox::Cancelled() {
  if (cancelled_) return true;
  ui::MSG msg{};
  if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
    // IsDialogMessage gives the box its keyboard handling; messages it does not take, such as
    // repaints of other windows, are dispatched as usual.
    if (!box_ || !ui::IsDialogMessage(box_, &msg)) {
      ui::TranslateMessage(&msg);
      ui::DispatchMessage(&msg);
    }
  }
  // Read again here because the message just dispatched may have been the Cancel.
  return cancelled_;
}

}  // namespace kx::pb::card
