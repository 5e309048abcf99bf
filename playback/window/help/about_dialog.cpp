// The about box (see about_dialog.h).
#include "playback/window/help/about_dialog.h"

#include "platform/folders.h"
#include "playback/display/bitmap_files.h"
#include "playback/file/message_boxes.h"
#include "playback/window/program/window_strings.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"

namespace kx::pb {

namespace {

// Shows a modal box with an owner-drawn picture area, a version line and an OK button.
// RunAboutDialog registers the template once, then loads the bitmap and both texts before the
// dialog opens. The dialog procedure uses them by reference, so they must live until DialogBox
// returns. Filling in the text, painting and closing all happen inside that procedure, and the
// bitmap is freed after it.
void RegisterTemplate() {
  if (ui::FindDialogTemplate("ABOUTBOX")) return;
  const ui::DWORD tab = ui::DWORD{ui::WS_VISIBLE | ui::WS_TABSTOP};
  ui::RegisterDialogTemplate(ui::DialogTemplate{
      "ABOUTBOX", "About KIVREL", ui::RECT{0, 0, 340, 240}, ui::DialogTemplate{}.style,
      {{kAboutPicture, "Button", "", ui::RECT{6, 6, 334, 196}, ui::DWORD{ui::WS_VISIBLE} | ui::BS_OWNERDRAW},
       {kAboutVersion, "Static", "", ui::RECT{6, 202, 250, 212}, ui::WS_VISIBLE},
       {ui::IDOK, "Button", "OK", ui::RECT{278, 220, 334, 234}, tab | ui::BS_DEFPUSHBUTTON}}});
}

}  // namespace

int RunAboutDialog(ui::HWND owner) {
  RegisterTemplate();
  LoadedPicture picture;
  // A failed load is no error: the flag picks the painting branch and decides whether there is a
  // bitmap to free.
  const bool loaded = LoadBitmapFile(picture, plat::ProgramFolder() + "VORNAKPV.BMP", {}) != 0;
  // Trailing blanks are cut next; testing for empty first keeps back() valid when the text is all
  // blanks.
  std::string version = LoadPlaybackText(owner, kStrVersion);
  while (!version.empty() && version.back() == ' ') version.pop_back();
  const std::string name = std::string("KIVREL") + LoadPlaybackText(owner, kStrPlaybackWord);
  ui::DialogBox("ABOUTBOX", owner, [&](ui::HWND d, ui::UINT msg, ui::WPARAM w, ui::LPARAM l) -> ui::INT_PTR {
    switch (msg) {
      case ui::WM_INITDIALOG:
        ui::SetDlgItemText(d, kAboutVersion, version);
        return 1;
      case ui::WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const ui::DRAWITEMSTRUCT*>(l);
        // Returning 0 leaves any other control, or a request without a drawing context, unhandled.
        if (!item || item->CtlID != static_cast<ui::UINT>(kAboutPicture) || !item->hDC) return 0;
        ui::DC& dc = *item->hDC;
        const ui::RECT& r = item->rcItem;
        // The picture on white; without it the program's name on the dialog's own face, so
        // that the box does not show an empty white panel.
        const ui::ColorRef back = loaded ? ui::RGB(0xFF, 0xFF, 0xFF) : ui::RGB(0xC0, 0xC0, 0xC0);
        dc.fillRect({r.left, r.top, r.right, r.bottom}, ui::Brush::solid(back));
        if (loaded) {
          PaintLoadedPicture(dc, picture, 0, 0);
        } else {
          dc.setBkColor(back);
          dc.setTextColor(ui::RGB(0, 0, 0));
          dc.textOut(157, 43, name);
        }
        return 1;
      }
      case ui::WM_COMMAND:
        // Escape sends IDCANCEL even though the template has no Cancel button.
        if (ui::LOWORD(w) == ui::IDOK || ui::LOWORD(w) == ui::IDCANCEL) ui::EndDialog(d, 1);
        return 1;
      default:
        return 0;
    }
  });
  if (loaded) FreeDib(picture);
  return 1;
}

}  // namespace kx::pb
