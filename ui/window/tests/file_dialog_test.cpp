// The open and save dialogs through the scripted host: filters, folder and default extension,
// a validation that refuses OK and keeps the typed name, Cancel; and a hook with extra
// template controls that sees the start, typing, filter changes and OK (and can refuse it),
// renames the OK button, and ends the dialog itself by posting OK or Cancel.
#include <gtest/gtest.h>

#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

// Drives the open and save dialogs without a person and checks both the returned request and what
// the dialog told its hook. The plain fixture supplies a ready request, and the hooked one adds
// extra controls and a procedure that writes into a HookLog. A test either queues answers for the
// host beforehand, or leaves the dialog open and queues an action that works it from inside its
// message loop. The log is then compared with the expected order of notifications.
const std::string kFilter = std::string("All Files (*.*)\0*.*\0Text (*.TXT)\0*.TXT\0", 38);

class FileDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  OPENFILENAME request() {
    OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = kFilter;
    // Filter indexes count from 1, so 1 is "All Files" and 2 is "Text".
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = "run.KVR";
    ofn.lpstrInitialDir = "/data/";
    ofn.lpstrTitle = "Export";
    ofn.lpstrDefExt = "TXT";
    return ofn;
  }
  ScriptedHost host;
  // Members are initialised in the order they are declared, so the host must stay above the owner
  // to exist when this window is created.
  HWND owner = test::CreateTestWindow({});
};

TEST_F(FileDialogTest, RequestFiltersDefaultExtensionAndRefusedNameStays) {
  OPENFILENAME ofn = request();
  int asked = 0;
  // The first call fails on the count alone. The second passes only if the path already carries
  // the default extension, which shows that TXT is appended to "/data/second" before validation.
  ofn.validate = [&](const std::string& path) { return ++asked > 1 && path == "/data/second.TXT"; };
  host.answerFileDialog("/data/first", 2);
  host.answerFileDialog("/data/second", 2);
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(ofn.lpstrFile, "/data/second.TXT");
  EXPECT_EQ(ofn.nFilterIndex, 2);
  // Two recorded dialogs for one call: the refusal brought the dialog up again.
  ASSERT_EQ(host.fileDialogs().size(), 2u);
  const FileDialogRequest& first = host.fileDialogs()[0].request;
  EXPECT_TRUE(first.save);
  EXPECT_EQ(first.title, "Export");
  EXPECT_EQ(first.initialFolder, "/data/");
  EXPECT_EQ(first.fileName, "run.KVR");
  ASSERT_EQ(first.filters.size(), 2u);
  EXPECT_EQ(first.filters[1], std::make_pair(std::string("Text (*.TXT)"), std::string("*.TXT")));
  EXPECT_EQ(host.fileDialogs()[1].request.fileName, "/data/first");  // the refused name stays
  EXPECT_EQ(host.fileDialogs()[1].request.filterIndex, 2);
  EXPECT_TRUE(IsWindowEnabled(owner));

  // An empty answer stands for Cancel, which must leave the file name in the request as it was.
  host.answerFileDialog("");
  OPENFILENAME cancelled = request();
  EXPECT_FALSE(GetOpenFileName(&cancelled));
  EXPECT_EQ(cancelled.lpstrFile, "run.KVR");
}

// The extra controls: a check box, a list of formats and a "Text" button.
constexpr int kOption = 2209, kFormats = 3601, kText = 4001;

struct HookLog {
  LPARAM initParam = 0;
  std::vector<UINT> notes;
  std::vector<std::string> typedNames;  // read back on each CDN_SELCHANGE
  std::vector<int> typeIndexes;    // nFilterIndex on each CDN_TYPECHANGE
  int refuseOk = 0;                // how many OKs to refuse
  bool option = false;
};

// The procedure keeps only the pointer, so the log must outlive the dialog.
LPOFNHOOKPROC Hook(HookLog* log) {
  return [log](HWND hook, UINT msg, WPARAM wParam, LPARAM lParam) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      // At initialisation lParam points to the caller's request, which is how the custom data
      // reaches the hook.
      log->initParam = reinterpret_cast<OPENFILENAME*>(lParam)->lCustData;
      for (const char* f : {"Fixed", "Delimited", "Binary"}) SendDlgItemMessage(hook, kFormats, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f));
      // The hook's window is a child of the file dialog, so CDM messages go to its parent.
      SendMessage(GetParent(hook), CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>("Spreadsheet"));
      return TRUE;
    }
    if (msg == WM_COMMAND) {
      int id = LOWORD(wParam);
      if (id == kOption) log->option = IsDlgButtonChecked(hook, kOption) == BST_CHECKED;
      // Posted and not sent, so the dialog handles OK after this procedure has returned.
      if ((id == kFormats && HIWORD(wParam) == LBN_DBLCLK) || id == kText) PostMessage(GetParent(hook), WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    if (msg != WM_NOTIFY) return FALSE;
    auto* n = reinterpret_cast<OFNOTIFY*>(lParam);
    log->notes.push_back(n->hdr.code);
    if (n->hdr.code == CDN_SELCHANGE) {
      char typedName[260];
      // Gives the name without its folder, so "/data/first" is logged as "first".
      SendMessage(GetParent(hook), CDM_GETSPEC, sizeof typedName, reinterpret_cast<LPARAM>(typedName));
      log->typedNames.push_back(typedName);
    }
    if (n->hdr.code == CDN_TYPECHANGE) log->typeIndexes.push_back(n->lpOFN->nFilterIndex);
    if (n->hdr.code == CDN_FILEOK && log->refuseOk > 0) {
      --log->refuseOk;
      // The refusal takes both steps: the result stored in the window and the TRUE returned below.
      // The counter drops each time, so a later OK gets through.
      SetWindowLongPtr(hook, DWLP_MSGRESULT, 1);
    }
    return TRUE;
  };
}

class HookedFileDialogTest : public FileDialogTest {
 protected:
  void SetUp() override {
    // The template has the WS_CHILD style because its controls are placed inside the file dialog.
    RegisterDialogTemplate(DialogTemplate{
        "EXPORTOPTIONS", "", RECT{0, 0, 200, 60}, WS_CHILD,
        {{kOption, "Button", "&Output all values", RECT{4, 4, 100, 14}, DWORD{WS_VISIBLE | WS_TABSTOP} | BS_AUTOCHECKBOX},
         {kFormats, "ListBox", "", RECT{4, 18, 100, 56}, DWORD{WS_VISIBLE | WS_TABSTOP} | LBS_NOTIFY},
         {kText, "Button", "&Text", RECT{110, 4, 150, 18}, DWORD{WS_VISIBLE | WS_TABSTOP}}}});
  }
  OPENFILENAME hooked() {
    OPENFILENAME ofn = request();
    // The hook flag and the template flag are separate: one enables lpfnHook, the other
    // lpTemplateName.
    ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE;
    ofn.lpTemplateName = "EXPORTOPTIONS";
    ofn.lpfnHook = Hook(&log);
    ofn.lCustData = 4301;
    return ofn;
  }
  // Valid only once a dialog has been opened, since it takes the last recorded one.
  HWND fileDialog() const { return host.fileDialogs().back().request.fileDialog; }
  HWND hookDialog() const { return host.fileDialogs().back().request.hookDialog; }
  HookLog log;
};

TEST_F(HookedFileDialogTest, HookSeesTypingAndFilterAndRefusesTheFirstOk) {
  OPENFILENAME ofn = hooked();
  log.refuseOk = 1;
  bool optionShown = false;
  // Runs while the dialog is up, so the click on the check box reaches the hook before the answer
  // is returned.
  host.answerFileDialogWith([&](const FileDialogRequest& r) {
    optionShown = GetDlgItem(r.hookDialog, kOption) != 0;
    UserClick(GetDlgItem(r.hookDialog, kOption));  // the person ticks an extra control
    return FileDialogResult{true, "/data/first", 2};
  });
  host.answerFileDialog("/data/second", 2);
  SetFocus(owner);
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(GetFocus(), owner);  // the extra controls had it meanwhile; it comes back
  EXPECT_EQ(ofn.lpstrFile, "/data/second.TXT");
  EXPECT_EQ(ofn.nFilterIndex, 2);
  EXPECT_TRUE(optionShown);
  EXPECT_TRUE(log.option);
  EXPECT_EQ(log.initParam, 4301);
  EXPECT_EQ(host.fileDialogs()[0].request.okText, "Spreadsheet");
  EXPECT_EQ(host.fileDialogs()[1].request.fileName, "/data/first");  // refused: the dialog stays
  // The answer changes the filter from 1 to 2, hence one CDN_TYPECHANGE. It is still 2 in the
  // second round, so only the new name and OK are reported.
  const std::vector<UINT> expected = {CDN_INITDONE, CDN_TYPECHANGE, CDN_SELCHANGE, CDN_FILEOK,
                                      CDN_SELCHANGE, CDN_FILEOK};
  EXPECT_EQ(log.notes, expected);
  EXPECT_EQ(log.typedNames, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(log.typeIndexes, std::vector<int>{2});
  EXPECT_FALSE(IsWindow(hookDialog()));  // taken down with the dialog
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(HookedFileDialogTest, HookEndsTheDialogByPostingOkOrCancel) {
  struct Case {
    const char* name;
    std::function<void(HWND hook)> act;
    BOOL result;
  };
  const Case cases[] = {
      {"DoubleClickInTheList", [](HWND hook) { UserSelect(GetDlgItem(hook, kFormats), 1, true); }, TRUE},
      {"TextButton", [](HWND hook) { UserClick(GetDlgItem(hook, kText)); }, TRUE},
      {"Cancel", [](HWND hook) { PostMessage(GetParent(hook), WM_COMMAND, IDCANCEL, 0); }, FALSE},
  };
  for (const Case& c : cases) {
    OPENFILENAME ofn = hooked();
    host.leaveFileDialogOpen();
    // GetOpenFileName blocks until the dialog ends, so the action has to be queued before the
    // call. The window handles are looked up inside it because they do not exist until then.
    host.queueAction([&] {
      FileDialogNameTyped(fileDialog(), "typed");  // what the person typed before
      c.act(hookDialog());
    });
    EXPECT_EQ(GetOpenFileName(&ofn), c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(ofn.lpstrFile, "/data/typed.TXT") << c.name;
    }
    EXPECT_FALSE(IsWindow(fileDialog())) << c.name;
  }
  // The log gathers entries from all three cases, so this looks at the last one, the cancelled
  // dialog.
  EXPECT_EQ(log.typedNames.back(), "typed");
}

TEST_F(HookedFileDialogTest, FolderChangeAndHelpReachTheHook) {
  OPENFILENAME ofn = hooked();
  ofn.Flags |= OFN_SHOWHELP;
  host.leaveFileDialogOpen();
  host.queueAction([&] {
    // The folder changes before OK, so the result is built from "/other/" and not from the initial
    // "/data/".
    FileDialogFolderChanged(fileDialog(), "/other/");
    FileDialogHelpPressed(fileDialog());
    FileDialogNameTyped(fileDialog(), "typed");
    UserClick(GetDlgItem(hookDialog(), kText));
  });
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_TRUE(host.fileDialogs().back().request.showHelp);
  EXPECT_EQ(ofn.lpstrFile, "/other/typed.TXT");
  // The filter is never touched here, so no CDN_TYPECHANGE appears.
  const std::vector<UINT> expected = {CDN_INITDONE, CDN_FOLDERCHANGE, CDN_HELP, CDN_SELCHANGE, CDN_FILEOK};
  EXPECT_EQ(log.notes, expected);
}

}  // namespace
}  // namespace ui
