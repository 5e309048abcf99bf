// A hooked save dialog through the Qt host offscreen: the program's extra controls sit inside
// Qt's file dialog, typing reaches the hook, the OK button shows the program's text; OK from
// Qt's button, or from the program's own button through the hook, ends it with the name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/tests/support/child_process.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/qt/qt_host.h"

namespace ui {
namespace {

// Control ids shared by the template in SetUp, the hook's WM_COMMAND tests and the widget lookups.
constexpr int kOption = 2209, kText = 4001;

// Finds the dialog by type among the top-level widgets. A hidden one is passed over, so null also
// means that it was closed.
QFileDialog* OpenFileDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<QFileDialog*>(w);
    if (d && d->isVisible()) return d;
  }
  return nullptr;
}

// The events carry text but no key code, which is enough for a line edit to insert it. They are
// sent one by one, so the edit changes once per character.
void Type(QLineEdit* edit, const std::string& text) {
  for (char ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(ch)));
    QCoreApplication::sendEvent(edit, &press);
  }
}

class QtFileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDialogTemplate(DialogTemplate{
        "QTEXPORTOPTIONS", "", RECT{0, 0, 160, 24}, WS_CHILD,
        {{kOption, "Button", "&Output all values", RECT{4, 4, 100, 14}, DWORD{WS_VISIBLE | WS_TABSTOP} | BS_AUTOCHECKBOX},
         {kText, "Button", "&Text", RECT{110, 4, 150, 18}, DWORD{WS_VISIBLE | WS_TABSTOP}}}});
    // The length is given because the text holds nulls: without it the string would end after
    // "Text (*.TXT)".
    ofn.lpstrFilter = std::string("Text (*.TXT)\0*.TXT\0", 20);
    ofn.lpstrInitialDir = folder.path();
    ofn.lpstrDefExt = "TXT";
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = "QTEXPORTOPTIONS";
    // Runs during GetSaveFileName and records what it sees in the fixture. The file dialog is the
    // hook window's parent, so the CDM_ messages and IDOK go there.
    ofn.lpfnHook = [this](HWND hook, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
      if (msg == WM_INITDIALOG) {
        hookDialog = hook;
        SendMessage(GetParent(hook), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Spreadsheet"));
      }
      if (msg == WM_COMMAND && LOWORD(wParam) == kOption) option = IsDlgButtonChecked(hook, kOption) == BST_CHECKED;
      // Posted rather than sent, so the dialog handles IDOK from its queue after this click has
      // been dealt with.
      if (msg == WM_COMMAND && LOWORD(wParam) == kText) PostMessage(GetParent(hook), WM_COMMAND, IDOK, 0);
      if (msg == WM_NOTIFY && reinterpret_cast<OFNOTIFY*>(lParam)->hdr.code == CDN_HELP) helpSeen = true;
      if (msg == WM_NOTIFY && reinterpret_cast<OFNOTIFY*>(lParam)->hdr.code == CDN_SELCHANGE) {
        char typedName[260];
        SendMessage(GetParent(hook), CDM_GETSPEC, sizeof typedName, reinterpret_cast<LPARAM>(typedName));
        // Overwritten at each change, so after typing it holds the whole name, not its first
        // letters.
        lastTypedName = typedName;
      }
      return msg == WM_INITDIALOG ? TRUE : FALSE;
    };
  }
  // Acts once on the open dialog: types the name, ticks the option, then presses `button`.
  void actOnDialog(const std::function<void(QFileDialog*, QWidget* hookWidget)>& press) {
    // The hook is called again on later idle turns and outlives this call, so `press` is captured
    // by copy. `acted` is set before any click, so a turn nested in one cannot act twice.
    host.setIdleHook([this, press](HWND) {
      QFileDialog* d = OpenFileDialog();
      if (!d || acted) return;
      acted = true;
      QWidget* hookWidget = host.widgetOf(hookDialog);
      extrasInside = hookWidget && d->isAncestorOf(hookWidget);
      auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
      // Read before anything is pressed; the text comes from the hook's WM_INITDIALOG.
      okText = ok ? ok->text().toStdString() : "";
      Type(d->findChild<QLineEdit*>("fileNameEdit"), "chosen");
      static_cast<QAbstractButton*>(host.widgetOf(GetDlgItem(hookDialog, kOption)))->click();
      press(d, hookWidget);
    });
  }
  QtHost host;
  kxtest::TempFolder folder;
  OPENFILENAME ofn;
  HWND hookDialog = 0;
  bool option = false, acted = false, extrasInside = false, helpSeen = false;
  std::string lastTypedName, okText;
};

TEST_F(QtFileDialogTest, ExtraControlsInsideTypingSeenHelpAndOkFromQt) {
  ofn.Flags |= OFN_SHOWHELP;
  actOnDialog([](QFileDialog* d, QWidget*) {
    auto* buttons = d->findChild<QDialogButtonBox*>();
    // With no Help button the click is skipped and the test fails at helpSeen instead of crashing
    // here.
    if (QPushButton* help = buttons->button(QDialogButtonBox::Help)) help->click();
    buttons->button(QDialogButtonBox::Save)->click();
  });
  // Modal: the idle hook does its work inside this call, so it must be set beforehand.
  ASSERT_TRUE(GetSaveFileName(&ofn));
  host.setIdleHook({});
  EXPECT_TRUE(extrasInside);
  EXPECT_EQ(okText, "Spreadsheet");
  EXPECT_EQ(lastTypedName, "chosen");
  EXPECT_TRUE(option);
  EXPECT_TRUE(helpSeen);
  // The typed "chosen" has no extension, so lpstrDefExt adds "TXT".
  EXPECT_EQ(ofn.lpstrFile, folder / "chosen.TXT");
}

TEST_F(QtFileDialogTest, ProgramsOwnButtonEndsTheDialogThroughTheHook) {
  actOnDialog([this](QFileDialog*, QWidget*) {
    static_cast<QAbstractButton*>(host.widgetOf(GetDlgItem(hookDialog, kText)))->click();
  });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  host.setIdleHook({});
  EXPECT_EQ(ofn.lpstrFile, folder / "chosen.TXT");
  EXPECT_EQ(OpenFileDialog(), nullptr);  // the layer closed Qt's dialog
}

// A filter whose text already shows its patterns is listed as it is; another gets its patterns
// behind the text, as Qt lists filters.
TEST_F(QtFileDialogTest, EveryFilterShowsItsPatternOnce) {
  // Replaces the flags from SetUp, leaving a plain dialog without hook or template.
  ofn.Flags = OFN_EXPLORER;
  ofn.lpfnHook = nullptr;
  ofn.lpTemplateName.clear();
  ofn.lpstrFilter = std::string("Save As Files (*.TXT)\0*.TXT\0Kivrel Files\0*.KVR;*.KVD\0All Files (*.*)\0*.*\0", 73);
  QStringList shown;
  host.setIdleHook([&](HWND) {
    if (QFileDialog* d = OpenFileDialog()) {
      shown = d->nameFilters();
      // Cancels the dialog once its filters are copied, hence the FALSE expected below.
      d->reject();
    }
  });
  EXPECT_FALSE(GetSaveFileName(&ofn));
  // The idle hook refers to the local `shown`, so it is removed before the test returns.
  host.setIdleHook({});
  // Only the second filter lacks patterns in its text: "*.KVR;*.KVD" is appended in brackets, with
  // a space for the semicolon.
  EXPECT_EQ(shown, QStringList({"Save As Files (*.TXT)", "Kivrel Files (*.KVR *.KVD)", "All Files (*.*)"}));
}

}  // namespace
}  // namespace ui
