// Dialogs through the scripted host: initialisation, edits, check and radio groups, list and
// combo boxes, validation that refuses OK, keyboard navigation and the default button.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_queue.h"
#include "ui/tests/support/sample_dialog.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

using test::SampleValues;

// Plays scripts against a sample dialog and compares what they leave behind with a table of
// expectations, then checks in separate tests what a table row cannot express. For a row, the host
// gets the script, DialogBox runs it to the end, and the return value, the edited values, the
// number of boxes and the final default button are compared. Several later tests pass their own
// dialog procedure to look inside while DialogBox is still running. They use the same fixture,
// which registers the sample dialog before each test and destroys leftover windows after it.
struct DialogCase {
  const char* name;
  const char* script;
  INT_PTR result;
  SampleValues expected;
  size_t boxes;
  int finalDefaultId;
};

// Starts from default values and applies the change, so a row names just the fields that should
// differ from an untouched dialog.
SampleValues With(std::function<void(SampleValues&)> change) {
  SampleValues v;
  change(v);
  return v;
}

// In a script, id=text fills an edit, a bare id clicks a control, id#n picks a list item, id##n
// double-clicks it, and expect checks a text midway. The result is 1 for OK, 0 for Cancel or
// Escape and 2 for the list double click. In the row where Enter follows the default button,
// clicking 2450 counts once and makes it the default, so Enter presses it again and nextClicks
// ends at 2.
const DialogCase kCases[] = {
    {"OkKeepsInitialValues", "OK", 1, SampleValues{}, 0, IDOK},
    {"EditsChecksRadioListCombo", "2401=2048, 2402, 2412, 2420#2, 2430=Fast, OK", 1,
     With([](SampleValues& v) { v.size = 2048; v.exitOnFull = true; v.mode = 2; v.channel = 2; v.speed = "Fast"; }), 0, IDOK},
    {"ValidationRefusesOkAndKeepsTheDialog", "2401=0, OK, expect 2401=0, 2401=512, OK", 1,
     With([](SampleValues& v) { v.size = 512; v.refusals = 1; }), 1, IDOK},
    {"NonNumericSizeIsRefused", "2401=, OK, 2401=64, OK", 1,
     With([](SampleValues& v) { v.size = 64; v.refusals = 1; }), 1, IDOK},
    {"TextLimitCutsTypedText", "2401=123456789012, expect 2401=12345678, OK", 1,
     With([](SampleValues& v) { v.size = 12345678; }), 0, IDOK},
    {"CancelLeavesTheValues", "2401=77, 2402, Cancel", 0, SampleValues{}, 0, IDOK},
    {"TabSpaceArrowsAndEnter", "key:TAB, key:SPACE, key:TAB, key:DOWN, key:DOWN, key:UP, key:RETURN", 1,
     With([](SampleValues& v) { v.exitOnFull = true; v.mode = 1; }), 0, IDOK},
    // Shift+Tab from the first control wraps to the last one (Previous), Space presses it.
    {"ShiftTabWrapsBackToTheLastControl", "key:SHIFT+TAB, key:SPACE, Cancel", 0, SampleValues{}, 0, 2451},
    {"EscapeCancels", "2401=5, key:ESCAPE", 0, SampleValues{}, 0, IDOK},
    {"NextMovesTheDefaultButtonAndEnterFollowsIt", "2450, 2401=5, key:RETURN, key:ESCAPE", 0,
     With([](SampleValues& v) { v.nextClicks = 2; }), 0, 2450},
    {"PreviousTakesTheDefault", "2450, 2451, OK", 1, With([](SampleValues& v) { v.nextClicks = 1; }), 0, 2451},
    {"ListDoubleClickEndsWithTwo", "2420##3", 2, With([](SampleValues& v) { v.channel = 3; }), 0, IDOK},
    {"PasswordEditKeepsTheRealText", "2440=secret, OK", 1, With([](SampleValues& v) { v.password = "secret"; }), 0, IDOK},
};

// Printed as its name (test output and failure lines carry no bytes of the case).
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogTableTest : public ::testing::TestWithParam<DialogCase> {
 protected:
  void SetUp() override { test::RegisterSampleDialog(); }
  // TearDown runs before the fixture's members are destroyed, so the windows go while the host
  // still exists.
  void TearDown() override {
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
  }
  ScriptedHost host;
};

TEST_P(DialogTableTest, ScriptGivesTheExpectedValues) {
  const DialogCase& c = GetParam();
  HWND owner = test::CreateTestWindow({});
  // The text before the colon is the name of the dialog template the script is meant for.
  host.scriptDialog(std::string("SAMPLEBOX: ") + c.script);
  SampleValues values;
  INT_PTR result = DialogBox("SAMPLEBOX", owner, test::SampleDialogProc(&values));
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(values.size, c.expected.size);
  EXPECT_EQ(values.exitOnFull, c.expected.exitOnFull);
  EXPECT_EQ(values.mode, c.expected.mode);
  EXPECT_EQ(values.channel, c.expected.channel);
  EXPECT_EQ(values.speed, c.expected.speed);
  EXPECT_EQ(values.password, c.expected.password);
  EXPECT_EQ(values.nextClicks, c.expected.nextClicks);
  EXPECT_EQ(values.refusals, c.expected.refusals);
  EXPECT_EQ(host.boxes().size(), c.boxes);
  // ASSERT stops the test here if no dialog was recorded, since the next line indexes the first
  // entry.
  ASSERT_EQ(host.dialogs().size(), 1u);
  EXPECT_EQ(host.dialogs()[0].defaultId, c.finalDefaultId);
  EXPECT_TRUE(IsWindowEnabled(owner));
}

// The row name becomes part of the test name, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Scripts, DialogTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Gives the unparameterised tests the same set-up under their own suite name. They have no row, so
// they must not call GetParam().
class DialogTest : public DialogTableTest {};

TEST_F(DialogTest, OwnerIsDisabledWhileTheDialogRunsAndControlsAreWindows) {
  HWND owner = test::CreateTestWindow({});
  // Starts as true so that the test fails if WM_INITDIALOG never arrives.
  bool ownerEnabledInside = true;
  HWND progress = 0;
  host.scriptDialog("SAMPLEBOX: OK");
  SampleValues values;
  DLGPROC inner = test::SampleDialogProc(&values);
  DialogBox("SAMPLEBOX", owner, [&](HWND d, UINT msg, WPARAM w, LPARAM l) -> INT_PTR {
    // The sample procedure goes first, so the checks below see the dialog after its own set-up has
    // run.
    INT_PTR r = inner(d, msg, w, l);
    if (msg == WM_INITDIALOG) {
      ownerEnabledInside = IsWindowEnabled(owner);
      progress = GetDlgItem(d, test::kProgress);
      EXPECT_EQ(GetParent(GetDlgItem(d, test::kSizeEdit)), d);
      EXPECT_EQ(SendDlgItemMessage(d, test::kPasswordEdit, EM_GETPASSWORDCHAR, 0, 0), '*');
      EXPECT_EQ(SendMessage(progress, PBM_GETPOS, 0, 0), 40);
      EXPECT_EQ(GetClassName(progress), "msctls_progress32");
      RECT r1;
      GetClientRect(d, &r1);
      // The template width is in dialog units, and a horizontal unit is a quarter of the base
      // width of 6 pixels: 240 * 6 / 4 = 360.
      EXPECT_EQ(r1.width(), 240 * 6 / 4);
    }
    return r;
  });
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The progress bar is a child window, so it must be gone once the dialog has ended.
  EXPECT_FALSE(IsWindow(progress));
}

// A procedure that fails while its dialog is set up leaves no dialog behind: the error reaches the
// caller, the owner is enabled again, and destroying the owner later does not call the procedure.
TEST_F(DialogTest, ADialogWhoseSetUpFailsIsDestroyedAndItsErrorReachesTheCaller) {
  HWND owner = test::CreateTestWindow({});
  HWND dialog = 0;
  int callsAfterTheFailure = 0;
  bool failed = false;
  EXPECT_THROW(DialogBox("SAMPLEBOX", owner,
                         [&](HWND d, UINT msg, WPARAM, LPARAM) -> INT_PTR {
                           // Counts calls that arrive after the throw. The flag is set just before
                           // throwing, so the failing call itself is not counted.
                           if (failed) ++callsAfterTheFailure;
                           if (msg != WM_INITDIALOG) return FALSE;
                           dialog = d;
                           failed = true;
                           throw std::runtime_error("set-up failed");
                         }),
               std::runtime_error);
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  const int whileDestroyed = callsAfterTheFailure;  // its own WM_DESTROY, while the caller still stood
  // A dialog still attached to the owner would be destroyed with it and call the procedure again,
  // which would raise the count.
  DestroyWindow(owner);
  EXPECT_EQ(callsAfterTheFailure, whileDestroyed);
}

TEST_F(DialogTest, ItemIntegersAndMissingTemplate) {
  HWND owner = test::CreateTestWindow({});
  EXPECT_EQ(DialogBox("NOSUCHBOX", owner, {}), -1);
  EXPECT_TRUE(IsWindowEnabled(owner));
  HWND d = CreateDialogParam("SAMPLEBOX", owner, {}, 0);
  ASSERT_NE(d, 0u);
  EXPECT_EQ(GetModelessDialog(), d);
  struct IntCase {
    const char* text;
    BOOL isSigned;
    BOOL ok;
    UINT value;
  };
  // Leading spaces are accepted but trailing letters are not, and a minus sign needs the signed
  // mode. The large numbers sit at the limits: 4294967295 is the greatest UINT and 4294967296 is
  // one too many, while 2147483648 is one above the greatest signed value. A refused text gives 0
  // with the flag FALSE.
  const IntCase cases[] = {{"42", FALSE, TRUE, 42}, {"  -7", TRUE, TRUE, static_cast<UINT>(-7)},
                           {"-7", FALSE, FALSE, 0}, {"12x", FALSE, FALSE, 0}, {"", FALSE, FALSE, 0},
                           {"4294967295", FALSE, TRUE, 4294967295u}, {"4294967296", FALSE, FALSE, 0},
                           {"2147483648", TRUE, FALSE, 0}};
  for (const auto& c : cases) {
    SetDlgItemText(d, test::kSizeEdit, c.text);
    // Neither TRUE nor FALSE, so a call that leaves the flag untouched is noticed.
    BOOL ok = 2;
    UINT v = GetDlgItemInt(d, test::kSizeEdit, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  DestroyWindow(d);
  EXPECT_EQ(GetModelessDialog(), 0u);
}

TEST_F(DialogTest, ModelessDialogGetsItsKeysThroughTheMainLoop) {
  HWND owner = test::CreateTestWindow({});
  SampleValues values;
  HWND d = CreateDialogParam("SAMPLEBOX", owner, test::SampleDialogProc(&values), 0);
  ASSERT_NE(d, 0u);
  // The dialog selected the whole edit text when it took the focus: typing replaces it.
  host.typeChars("9");
  host.pressKey(VK_TAB);
  // Tab moves the focus only when the loop handles it. Pressing Space from a queued action delays
  // it until then, so it reaches the check box and not the edit.
  host.queueAction([&] { host.pressKey(VK_SPACE); });  // goes to the control that has the focus then
  // Queued last, so the loop ends after the keys have been dealt with.
  host.queueAction([] { PostQuitMessage(0); });
  RunMessageLoop();
  EXPECT_EQ(GetDlgItemText(d, test::kSizeEdit), "9");
  EXPECT_EQ(IsDlgButtonChecked(d, test::kExitCheck), static_cast<UINT>(BST_CHECKED));
}

// A list box that wants keyboard input asks its parent with WM_VKEYTOITEM (the key and the caret
// item) before it moves: -1 (also what an unanswered message gives) leaves the default move, -2
// keeps the selection the parent set, an index moves from that item. Lists without the style
// never ask.
TEST_F(DialogTest, ListKeysGoToTheParentFirstWhenTheListWantsKeyboardInput) {
  struct KeyCase {
    const char* name;
    bool wantsKeys;
    UINT key;
    LRESULT answer;    // 0: the dialog procedure leaves the message to the default
    int expected;      // selection after the key, from item 2
  };
  // Every row starts at item 2 of ten. End goes to 9, Home to 0 and Down to 3. With -2 the
  // parent's own choice of 5 stays, and with 6 Down continues from there to 7. In the last row the
  // answer of -2 has no effect because the list never asks, so End still reaches 9.
  const KeyCase cases[] = {
      {"EndByDefault", true, VK_END, 0, 9},       {"HomeByDefault", true, VK_HOME, 0, 0},
      {"DownByDefault", true, VK_DOWN, 0, 3},     {"ParentDidAll", true, VK_END, -2, 5},
      {"FromTheParentsItem", true, VK_DOWN, 6, 7}, {"NoStyleNoQuestion", false, VK_END, -2, 9},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("KEYLISTBOX") + (c.wantsKeys ? "1" : "0");
    // Rows with the same style share a template name, so it is registered just the first time.
    if (!FindDialogTemplate(name)) {
      const DWORD style = DWORD{WS_VISIBLE} | WS_TABSTOP | WS_BORDER | LBS_NOTIFY |
                          (c.wantsKeys ? DWORD{LBS_WANTKEYBOARDINPUT} : DWORD{0});
      RegisterDialogTemplate(DialogTemplate{name, "Keys", RECT{0, 0, 120, 100}, DialogTemplate{}.style,
                                            {{100, "ListBox", "", RECT{4, 4, 116, 80}, style},
                                             {IDOK, "Button", "OK", RECT{4, 84, 50, 96}, DWORD{WS_VISIBLE}}}});
    }
    HWND owner = test::CreateTestWindow({});
    std::vector<WPARAM> asked;
    // Picks item 2 first, which sets the caret the key starts from, then sends the key and closes
    // with OK.
    host.scriptDialog(name + ": 100#2, key:" + (c.key == VK_END ? "END" : c.key == VK_HOME ? "HOME" : "DOWN") + ", OK");
    int selected = -1;
    DialogBox(name, owner, [&](HWND d, UINT msg, WPARAM w, LPARAM) -> INT_PTR {
      if (msg == WM_INITDIALOG) {
        // The list is filled during initialisation because the script selects an item in it right
        // afterwards.
        for (int i = 0; i < 10; ++i) SendDlgItemMessage(d, 100, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("item"));
        return TRUE;
      }
      if (msg == WM_VKEYTOITEM) {
        asked.push_back(w);
        // An answer of -2 tells the list to do nothing more, so the selection has to be made
        // before returning.
        if (c.answer == -2) SendDlgItemMessage(d, 100, LB_SETCURSEL, 5, 0);
        return c.answer;
      }
      if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
        // Read before EndDialog, while the list box still exists.
        selected = static_cast<int>(SendDlgItemMessage(d, 100, LB_GETCURSEL, 0, 0));
        EndDialog(d, 1);
        return TRUE;
      }
      return FALSE;
    });
    EXPECT_EQ(selected, c.expected);
    if (c.wantsKeys) {
      ASSERT_EQ(asked.size(), 1u);
      // The low word carries the key and the high word the caret item, which is still 2 because
      // the question comes before the move.
      EXPECT_EQ(asked[0], MAKEWPARAM(c.key, 2u));
    } else {
      EXPECT_TRUE(asked.empty());
    }
    DestroyWindow(owner);
  }
}

}  // namespace
}  // namespace ui
