// The file dialogs through the scripted host: the Save As filter list and proposal, the export
// controls read on OK, a refused name keeping the dialog open, the remembered choices written
// into the parameter file, the data-file filter of the first Open only, the whole-file note.
#include "playback/export/file_name_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "playback/export/tests/support/export_test_support.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/message_queue.h"
#include "ui/window/dialog.h"

namespace kx::pb::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a ten-scan, two-channel recording opened for export and a parameter file of 1024
// zero bytes, so any nonzero byte found in it afterwards was written by the dialog under test. The
// tests then adjust the members and make the call through the shared context.
class FileNameDialogTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    RegisterFileDialogResources();
    Fixture f;
    f.channels = 2;
    f.samples = RampSamples(2, 10);
    WriteFixture("run.KVR", f);
    OpenForExport(file, "run.KVR");
    WriteBytes("DIZERARO.BIN", std::string(1024, '\0'));
    view = JobFor(kFormatAscii, 2, 0, 9, "");
    // The context holds plain pointers to the fixture's members, so a test may still change the
    // view or the memory after SetUp and the call sees the change.
    context.memory = &memory;
    context.parameterFile = (fs::current_path() / "DIZERARO.BIN").string();
    context.file = &file;
    context.view = &view;
  }
  std::string folder() const { return fs::current_path().string(); }

  OpenFileState file;
  ExportJob view;
  FileDialogMemory memory;
  FileNameContext context;
};

// One call consumes both scripted answers: the first is refused with a message box, which brings
// the dialog up again for the second.
TEST_F(FileNameDialogTest, SaveAsReadsItsControlsRefusesTheInputAndRemembersTheChoice) {
  std::vector<std::string> notes;
  host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
    notes.push_back(ui::GetDlgItemText(r.hookDialog, kWholeFileNote));
    return ui::FileDialogResult{true, folder() + "/run.KVR", 2};  // the viewed file itself
  });
  host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
    // The offset counts from zero, so + 3 is the fourth format button; the parameter file stores
    // the same choice counted from one.
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kFirstFormatButton + 3));  // "&4) ASYST(ANT)"
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kVisibleOnlyBox));
    // Read after the click on the visible-only box, so it catches the note already cleared, while
    // the first answer caught it at its initial text.
    notes.push_back(ui::GetDlgItemText(r.hookDialog, kWholeFileNote));
    return ui::FileDialogResult{true, folder() + "/out", 2};
  });
  view.slotChannels = {1};
  std::string name;
  char format = kFormatAscii;
  ASSERT_EQ(GetDataFileName(0, "Save As", kRequestSaveAs, FileKind::SaveAs, name, &format, context), 1);
  EXPECT_EQ(name, folder() + "/out.TXT") << "the filter's extension for a name without one";
  EXPECT_EQ(format, kFormatAsyst);
  EXPECT_TRUE(memory.visibleOnly);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"File same as input! Name must be reentered."}));
  EXPECT_EQ(notes, (std::vector<std::string>{"This will save the data for the entire file.", ""}));
  // The first request shows the proposal before any answer was given: the viewed file's name with
  // its extension swapped for that of the filter.
  const ui::FileDialogRequest& request = host.fileDialogs().front().request;
  EXPECT_EQ(request.fileName, folder() + "/run.TXT");
  ASSERT_EQ(request.filters.size(), 2u);
  EXPECT_EQ(request.filters[1], std::make_pair(std::string("Save As Files (*.TXT)"), std::string("*.TXT")));
  EXPECT_EQ(request.filterIndex, 2);
  const std::string parameters = ReadAll("DIZERARO.BIN");
  // The fourth format gives 4 and the visible-only choice sets the high bit, together 0x84.
  // Without the cast a signed char would read as -124 and the comparison would fail.
  EXPECT_EQ(static_cast<std::uint8_t>(parameters[935]), 4 | 0x80);
  EXPECT_EQ(parameters.substr(914, 4), std::string(4, '\0')) << "the extension did not change";
}

TEST_F(FileNameDialogTest, ATypedPatternBecomesTheDefaultExtensionAndANewExtensionIsWritten) {
  host.leaveFileDialogOpen();
  // The action has to be queued before the call, because GetDataFileName does not return until the
  // dialog closes; it runs while the dialog is open.
  host.queueAction([&] {
    const ui::HWND dialog = host.fileDialogs().back().request.fileDialog;
    // A pattern does not finish the dialog but replaces the extension, so the bare name typed next
    // ends in .CSV.
    ui::FileDialogNameTyped(dialog, "*.CSV");
    ui::FileDialogNameTyped(dialog, folder() + "/table");
    ui::PostMessage(dialog, ui::WM_COMMAND, ui::IDOK, 0);
  });
  std::string name;
  ASSERT_EQ(GetDataFileName(0, "Save As", kRequestSaveAs, FileKind::SaveAs, name, nullptr, context), 1);
  EXPECT_EQ(name, folder() + "/table.CSV");
  EXPECT_EQ(memory.lastExtensions[1], "CSV");
  // The slot takes four bytes, three characters and a terminator; the explicit length 4 keeps that
  // NUL in the expected string.
  EXPECT_EQ(ReadAll("DIZERARO.BIN").substr(914, 4), std::string("CSV\0", 4));
}

// Both runs share one context and memory, and neither is reset between them, so the second call
// must know that the first took place. The filter index counts from one: 3 selects the last of
// three filters.
TEST_F(FileNameDialogTest, TheDataFileFilterIsOfferedInTheFirstOpenOnly) {
  context.file = nullptr;
  memory.lastExtensions[0] = "DAT";
  for (int run = 0; run < 2; ++run) {
    host.answerFileDialog("");
    std::string name;
    EXPECT_EQ(GetDataFileName(0, "Open", kRequestOpen, FileKind::Input, name, nullptr, context), -1);
  }
  ASSERT_EQ(host.fileDialogs().size(), 2u);
  EXPECT_EQ(host.fileDialogs()[0].request.filters.size(), 3u);
  EXPECT_EQ(host.fileDialogs()[0].request.filterIndex, 3);
  EXPECT_EQ(host.fileDialogs()[1].request.filters.size(), 2u);
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

// One row of the table: the state before the call, what the user does, and what the call must
// return and store. A layout of 1 is Spreadsheet, confirmed with the OK button, and 0 is Text.
struct StatisticsFileCase {
  const char* name;
  bool exists;
  std::uint8_t options;  // parameter byte 951
  int answer;            // to the question before an existing file (0: none asked)
  bool text;             // "&Text" instead of OK
  int result;
  bool overwrite;
  char layout;
};

TEST_F(FileNameDialogTest, TheStatisticsFileIsReplacedOrAppendedToAndChoosesItsLayout) {
  const StatisticsFileCase cases[] = {
      {"new file, Spreadsheet", false, 0, 0, false, 1, true, 1},
      {"new file, Text", false, 0, 0, true, 1, true, 0},
      {"existing, Yes overwrites", true, 0, ui::IDYES, false, 1, true, 1},
      {"existing, No appends", true, 0, ui::IDNO, true, 1, false, 0},
      {"existing, asked with No as default", true, 0x08, ui::IDNO, false, 1, false, 1},
      {"existing, appended without asking", true, 0x10, 0, false, 1, false, 1},
  };
  for (const StatisticsFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous row left, so that a "new file" row really starts without one;
    // removing a missing file is not an error.
    std::filesystem::remove("stats.TXT");
    if (c.exists) WriteBytes("stats.TXT", "old rows\r\n");
    const std::size_t boxes = host.boxes().size();
    // An answer is scripted only where a question is expected, and the box count checked below
    // catches a question too many or too few.
    if (c.answer) host.answerBox(c.answer);
    std::string okText;
    host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
      okText = r.okText;
      if (c.text) ui::UserClick(ui::GetDlgItem(r.hookDialog, kTextLayoutButton));
      return ui::FileDialogResult{true, folder() + "/stats.TXT", 2};
    });
    context.playbackOptions = c.options;
    // Starts from the opposite of the expected value, as the layout starts from 7, which is
    // neither valid result; the checks pass only if the call itself sets both.
    context.overwrite = !c.overwrite;
    std::string name;
    char layout = 7;
    EXPECT_EQ(GetDataFileName(0, "Open Statistics File", kRequestStatistics, FileKind::Statistics, name, &layout, context),
              c.result);
    EXPECT_EQ(okText, "Spreadsheet");
    EXPECT_EQ(context.overwrite, c.overwrite);
    EXPECT_EQ(layout, c.layout);
    ASSERT_EQ(host.boxes().size(), boxes + (c.answer ? 1 : 0));
    if (c.answer) {
      const ui::MessageBoxRequest& asked = host.boxes().back().request;
      EXPECT_EQ(asked.text, "File already exists! Is it OK to destroy?\nClick Yes to overwrite, No to append.");
      // These bits of a message box type select the default button and are zero for the first one,
      // Yes. They must be nonzero exactly when option 0x08 is set.
      EXPECT_EQ((asked.type & 0xF00) != 0, (c.options & 0x08) != 0) << "No is the default button";
    }
  }
}

// The three file answers and two box answers are used in turn: the viewed file is refused and its
// message confirmed, the existing file raises the overwrite question and Cancel returns to the
// dialog, and the third answer leaves it, giving -1.
TEST_F(FileNameDialogTest, TheStatisticsFileIsNeverTheViewedFileAndCancelKeepsTheDialog) {
  WriteBytes("stats.TXT", "old rows\r\n");
  host.answerFileDialogWith([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, folder() + "/run.KVR", 2}; });
  host.answerBox(ui::IDOK);
  host.answerBox(ui::IDCANCEL);
  host.answerFileDialogWith([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{true, folder() + "/stats.TXT", 2}; });
  host.answerFileDialogWith([&](const ui::FileDialogRequest&) { return ui::FileDialogResult{}; });
  std::string name;
  char layout = 1;
  EXPECT_EQ(GetDataFileName(0, "Open Statistics File", kRequestStatistics, FileKind::Statistics, name, &layout, context), -1);
  ASSERT_EQ(BoxTexts().size(), 2u);
  EXPECT_EQ(BoxTexts()[0], "File same as input! Name must be reentered.");
  // Choosing a name and then backing out must not truncate or touch the existing file.
  EXPECT_EQ(ReadAll("stats.TXT"), "old rows\r\n");
}

}  // namespace
}  // namespace kx::pb::test

namespace kx::pb::test {
namespace {

TEST(RememberedFileDialogs, TheLastExtensionsComeFromTheParameterBlock) {
  std::vector<std::uint8_t> block(1024, 0);
  const char slots[] = "KVD\0CSV\0\0\0\0\0ST\0\0";  // kinds 0, 1, (2 empty), 3
  // Each kind has four bytes from offset 910, so kind 1 starts at 914 and kind 3 at 922. Copying
  // 16 bytes leaves out the literal's own terminator.
  std::copy(slots, slots + 16, block.begin() + 910);
  const FileDialogMemory m = RememberedFileDialogs(block);
  // Empty slots fall back to a default for their kind: TXT for 2 and 4, KVR for 5. The two-letter
  // ST ends at its first NUL.
  EXPECT_EQ(m.lastExtensions, (std::array<std::string, 6>{"KVD", "CSV", "TXT", "ST", "TXT", "KVR"}));
}

}  // namespace
}  // namespace kx::pb::test
