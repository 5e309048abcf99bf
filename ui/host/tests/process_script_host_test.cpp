// The process script host answering dialog templates: entries taken in order per template,
// texts and checks set and keys pressed before the button, a refused answer followed by the next
// entry, and no dialog left waiting when the entries run out or the dialog ignores Cancel; file
// dialogs answered and recorded; sounds recorded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/host/process_script_host.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/sound.h"
#include "ui/tests/support/sample_dialog.h"
#include "ui/tests/support/test_window.h"

namespace ui {
namespace {

using test::SampleValues;

struct AnswerCase {
  const char* name;
  const char* answers;  // KX_UI_DIALOG_ANSWERS
  INT_PTR result;
  unsigned size;
  bool exitOnFull;
  int refusals;
  int boxLines;  // message boxes recorded besides the dialog line
};

const AnswerCase kCases[] = {
    {"TextAndCheckThenOk", "SAMPLEBOX:2401=2048,2402+,1", 1, 2048, true, 0, 0},
    {"NoEntryCancels", "", 0, 1024, false, 0, 0},
    {"OtherTemplatesEntriesAreNotTaken", "OTHERBOX:1", 0, 1024, false, 0, 0},
    {"RefusedAnswerTakesTheNextEntry", "SAMPLEBOX:2401=0,1;SAMPLEBOX:2401=512,1", 1, 512, false, 1, 1},
    {"RefusedAnswerWithoutAnotherEntryCancels", "SAMPLEBOX:2401=0,1", 0, 1024, false, 1, 1},
    {"CancelButtonAnswer", "SAMPLEBOX:2401=77,2", 0, 1024, false, 0, 0},
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class ProcessScriptHostTest : public ::testing::TestWithParam<AnswerCase> {
 protected:
  void SetUp() override {
    test::RegisterSampleDialog();
    record_ = std::filesystem::temp_directory_path() / "dialog_answers.txt";
    std::filesystem::remove(record_);
  }
  void TearDown() override {
    SetHost(nullptr);
    for (HWND h : GetLocalTopLevelWindows()) DestroyWindow(h);
    std::filesystem::remove(record_);
  }
  std::filesystem::path record_;
  ScriptedHost windowHost_;  // for the owner window; the process host replaces it for the dialog
};

TEST_P(ProcessScriptHostTest, AnswersTheDialogFromItsEntries) {
  const AnswerCase& c = GetParam();
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record_.string(), "", c.answers);
  SetHost(&host);
  SampleValues values;
  const INT_PTR result = DialogBox("SAMPLEBOX", owner, test::SampleDialogProc(&values));
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(values.size, c.size);
  EXPECT_EQ(values.exitOnFull, c.exitOnFull);
  EXPECT_EQ(values.refusals, c.refusals);
  const auto lines = Lines(record_);
  ASSERT_EQ(lines.size(), 1u + static_cast<size_t>(c.boxLines));
  EXPECT_EQ(lines[0], "DIALOG|SAMPLEBOX");
  EXPECT_TRUE(IsWindowEnabled(owner));
}

INSTANTIATE_TEST_SUITE_P(Answers, ProcessScriptHostTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProcessScriptHostTest, ADialogThatIgnoresCancelIsStillEnded) {
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record_.string(), "", "SAMPLEBOX:1");
  SetHost(&host);
  std::vector<int> pressed;
  const INT_PTR result = DialogBox("SAMPLEBOX", owner, [&](HWND, UINT msg, WPARAM w, LPARAM) -> INT_PTR {
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) pressed.push_back(LOWORD(w));
    return msg == WM_INITDIALOG ? TRUE : FALSE;
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(pressed, (std::vector<int>{IDOK, IDCANCEL}));  // the entry's OK, then Cancel
}

TEST_F(ProcessScriptHostTest, AKeyStepPressesTheKeyInTheFocusedControl) {
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record_.string(), "", "SAMPLEBOX:key:32,1");  // Space, then OK
  SetHost(&host);
  SampleValues values;
  const DLGPROC sample = test::SampleDialogProc(&values);
  const INT_PTR result = DialogBox("SAMPLEBOX", owner, [&](HWND d, UINT msg, WPARAM w, LPARAM l) -> INT_PTR {
    const INT_PTR handled = sample(d, msg, w, l);
    if (msg != WM_INITDIALOG) return handled;
    SetFocus(GetDlgItem(d, test::kExitCheck));
    return FALSE;
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(values.exitOnFull) << "Space checked the box that had the focus";
}

TEST_F(ProcessScriptHostTest, EachDialogTakesItsOwnEntryInOrder) {
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record_.string(), "", "SAMPLEBOX:2401=10,1;SAMPLEBOX:2401=20,1");
  SetHost(&host);
  SampleValues first, second, third;
  DialogBox("SAMPLEBOX", owner, test::SampleDialogProc(&first));
  DialogBox("SAMPLEBOX", owner, test::SampleDialogProc(&second));
  EXPECT_EQ(DialogBox("SAMPLEBOX", owner, test::SampleDialogProc(&third)), 0);
  EXPECT_EQ(first.size, 10u);
  EXPECT_EQ(second.size, 20u);
  EXPECT_EQ(third.size, 1024u);
  EXPECT_EQ(Lines(record_).size(), 3u);
}

// A modeless dialog runs in the program's loop and asks nothing: without an entry it is neither
// recorded nor touched; with one it is recorded, and its actions (none: it is only expected)
// run as soon as it is made.
TEST_F(ProcessScriptHostTest, AModelessDialogIsLeftOpenUnlessItsEntryAnswersIt) {
  struct Case {
    const char* answers;
    std::vector<std::string> lines;
    std::vector<int> pressed;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"OTHERBOX:2", {}, {}},
      {"SAMPLEBOX:", {"DIALOG|SAMPLEBOX"}, {}},
      {"SAMPLEBOX:2", {"DIALOG|SAMPLEBOX"}, {IDCANCEL}},
  };
  HWND owner = test::CreateTestWindow({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    std::filesystem::remove(record_);
    ProcessScriptHost host(record_.string(), "", c.answers);
    SetHost(&host);
    std::vector<int> pressed;
    const HWND dialog = CreateDialogParam("SAMPLEBOX", owner, [&](HWND, UINT msg, WPARAM w, LPARAM) -> INT_PTR {
      if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) pressed.push_back(LOWORD(w));
      return msg == WM_INITDIALOG ? TRUE : FALSE;
    }, 0);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_EQ(Lines(record_), c.lines);
    EXPECT_EQ(pressed, c.pressed);
    DestroyWindow(dialog);
    SetHost(nullptr);
  }
}

// File dialogs: each is recorded with the name it offers; the answers are taken in order, "="
// takes the offered name (in the dialog's folder when it has none), and Cancel follows them.
TEST_F(ProcessScriptHostTest, FileDialogsAreRecordedAndCanTakeTheOfferedName) {
  HWND owner = test::CreateTestWindow({});
  ProcessScriptHost host(record_.string(), "", "", "=;=;/x/chosen.KVR");
  SetHost(&host);
  struct Step {
    std::string offered, folder, chosen;  // chosen "" = cancelled
  };
  const Step steps[] = {
      {"/d/RUN2.KVR", "/w", "/d/RUN2.KVR"},
      {"RUN3.KVR", "/w", "/w/RUN3.KVR"},
      {"/d/RUN4.KVR", "/w", "/x/chosen.KVR"},
      {"/d/RUN5.KVR", "/w", ""},
  };
  std::vector<std::string> expectedLines;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.offered);
    OPENFILENAME ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrTitle = "Open";
    ofn.lpstrFile = step.offered;
    ofn.lpstrInitialDir = step.folder;
    EXPECT_EQ(GetOpenFileName(&ofn) != FALSE, !step.chosen.empty());
    if (!step.chosen.empty()) {
      EXPECT_EQ(ofn.lpstrFile, step.chosen);
    }
    expectedLines.push_back("FILEDIALOG|Open|" + step.offered);
  }
  EXPECT_EQ(Lines(record_), expectedLines);
}

// Sounds go to the record while the host lives: a beep, a looping sound file and its stop.
TEST_F(ProcessScriptHostTest, SoundsAreRecordedWhileTheHostLives) {
  {
    ProcessScriptHost host("", "", "", "", record_.string());
    MessageBeep(MB_ICONASTERISK);
    PlaySound("/media/siren.wav", SND_ASYNC | SND_LOOP | SND_FILENAME);
    PlaySound("", 0);
  }
  MessageBeep(MB_ICONASTERISK);  // after the host: not recorded
  EXPECT_EQ(Lines(record_), (std::vector<std::string>{"SOUND|MessageBeep|40|", "SOUND|PlaySound|20009|/media/siren.wav",
                                                     "SOUND|PlaySound|0|"}));
}

}  // namespace
}  // namespace ui
