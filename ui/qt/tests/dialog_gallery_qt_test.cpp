// The dialog gallery's checks find what a user would see wrong, and only that: a dialog with a
// cut label, a cut button caption, a tab-stop list whose field overflows its column, and an
// owner-drawn button its procedure leaves blank, a large owner-drawn panel it paints all white, a
// disabled caption in a colour the face hides, a button the dialog's edge cuts and a label laid
// over another, beside
// controls that are all right (one wholly outside the dialog is kept out of sight on purpose).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <filesystem>

#include "ui/draw/draw_dc.h"
#include "ui/qt/qt_host.h"
#include "ui/qt/testing/dialog_gallery.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"

namespace ui {
namespace {

enum : int { kFits = 10, kCut, kWrapped, kCutButton, kFitButton, kList, kPainted, kBlank, kEdge, kAway, kOverlap, kFrame, kPanel, kDisabled };

void RegisterGalleryTemplate() {
  constexpr DWORD shown = WS_VISIBLE;
  RegisterDialogTemplate(
      {"GALLERYBOX", "Gallery", RECT{0, 0, 340, 150}, WS_POPUP | WS_CAPTION,
       {{kFits, "Static", "Size", RECT{8, 8, 60, 18}, shown, 0},
        {kCut, "Static", "Event Comment", RECT{8, 20, 30, 30}, shown, 0},
        {kWrapped, "Static", "This comment will be applied when recording is started.", RECT{8, 32, 120, 52}, shown, 0},
        {kCutButton, "Button", "To &Clipboard", RECT{130, 8, 150, 22}, shown, 0},
        {kFitButton, "Button", "&Apply", RECT{130, 26, 180, 40}, shown, 0},
        {kList, "ListBox", "", RECT{8, 56, 212, 110}, shown | WS_BORDER | LBS_USETABSTOPS, 0},
        {kPainted, "Button", "", RECT{8, 116, 28, 130}, shown | BS_OWNERDRAW, 0},
        {kBlank, "Button", "", RECT{32, 116, 52, 130}, shown | BS_OWNERDRAW, 0},
        {kEdge, "Button", "Close", RECT{180, 140, 216, 156}, shown, 0},
        {kAway, "Button", "Save", RECT{180, 160, 216, 174}, shown, 0},
        {kOverlap, "Static", "Rate", RECT{40, 8, 70, 18}, shown, 0},
        {kFrame, "Button", "Marks", RECT{4, 112, 60, 134}, shown | BS_GROUPBOX, 0},
        {kPanel, "Button", "", RECT{230, 8, 300, 78}, shown | BS_OWNERDRAW, 0},
        {kDisabled, "Button", "9600", RECT{230, 84, 300, 96}, shown | WS_DISABLED | BS_AUTORADIOBUTTON, 0}}});
}

INT_PTR GalleryProc(HWND d, UINT msg, WPARAM, LPARAM l) {
  if (msg == WM_INITDIALOG) {
    std::vector<int> stops{60, 120};
    SendDlgItemMessage(d, kList, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
    SetListColumnCaptions(GetDlgItem(d, kList), {"Name", "Model", "Port"});
    for (const char* row : {"Furnace\tKX-913\t10001", "Oven\tKX-918\t3", "A description far too long\tKX-919\t4"})
      SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row));
    return TRUE;
  }
  if (msg == WM_DRAWITEM) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    const Rect all{item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom};
    if (item->CtlID == kPainted) item->hDC->fillRect(all, Brush::solid(RGB(0xC0, 0x20, 0x20)));
    if (item->CtlID == kPanel) {
      item->hDC->fillRect(all, Brush::solid(RGB(0xFF, 0xFF, 0xFF)));
      item->hDC->textOut(20, 20, "Name");
    }
    return TRUE;
  }
  return FALSE;
}

TEST(DialogGalleryQt, FindsCutTextsMisalignedColumnsAndBlankOwnerDrawnControls) {
  QtHost host;
  RegisterGalleryTemplate();
  std::string folder;
  std::vector<gallery::Finding> findings;
  // Disabled captions as Qt's own style draws them, nearly in the face colour.
  const QPalette hostPalette = QApplication::palette();
  QPalette faint = hostPalette;
  faint.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xBE, 0xBE, 0xBE));
  QApplication::setPalette(faint);
  {
    gallery::Gallery g(host, "uitest");
    folder = g.folder();
    g.showDialog([] { DialogBox("GALLERYBOX", 0, GalleryProc); });
    findings = g.findings();
    EXPECT_EQ(g.shown(), std::set<std::string>{"GALLERYBOX"});
    const QImage picture(QString::fromStdString(folder + "/uitest_GALLERYBOX.png"));
    EXPECT_EQ(picture.width(), 340 * GetDialogBaseUnits().cx / 4);
  }
  QApplication::setPalette(hostPalette);
  std::set<std::string> where;
  for (const auto& f : findings) where.insert(f.window);
  const auto control = [](int id) { return "GALLERYBOX control " + std::to_string(id); };
  EXPECT_EQ(where, (std::set<std::string>{control(kCut), control(kCutButton), control(kList), control(kBlank), control(kEdge),
                                          control(kOverlap), control(kPanel), control(kDisabled)}));
  // The overflowing row is the one named.
  bool rowNamed = false;
  for (const auto& f : findings) rowNamed |= f.window == control(kList) && f.what.find("row 2") != std::string::npos;
  EXPECT_TRUE(rowNamed);
  // The label laid over another is named with the one under it; the group box framing the
  // owner-drawn buttons is not an overlap.
  bool overlapNamed = false;
  for (const auto& f : findings) overlapNamed |= f.window == control(kOverlap) && f.what == "overlaps control " + std::to_string(kFits);
  EXPECT_TRUE(overlapNamed);
  // Without KX_KEEP_PICTURES the pictures go with the gallery.
  if (!std::getenv("KX_KEEP_PICTURES")) {
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

TEST(DialogGalleryQt, TheHostsDisabledCaptionsStandOutFromTheFace) {
  QtHost host;
  RegisterGalleryTemplate();
  gallery::Gallery g(host, "uitest");
  g.showDialog([] { DialogBox("GALLERYBOX", 0, GalleryProc); });
  for (const auto& f : g.findings()) EXPECT_NE(f.window, "GALLERYBOX control " + std::to_string(kDisabled)) << f.what;
}

}  // namespace
}  // namespace ui
