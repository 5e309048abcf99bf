// The comment dialogs of Save As through the scripted host: what the user confirms reaches the
// job and the parameter file, a bad mark channel keeps the dialog open, Cancel changes nothing.
#include "playback/export/export_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "playback/export/tests/support/export_test_support.h"
#include "ui/tests/support/dialog_script.h"

namespace kx::pb::test {
namespace {

using ui::test::Click;
using ui::test::Script;
using ui::test::Type;

class ExportDialogTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    RegisterExportDialogs();
    WriteBytes("DIZERARO.BIN", std::string(1024, '\0'));
    memory.parameterFile = (std::filesystem::current_path() / "DIZERARO.BIN").string();
  }
  SpreadsheetMemory memory;
};

TEST_F(ExportDialogTest, TheAsystDialogSetsTheDataTypeAndTheTwoCommentLines) {
  ExportJob job;
  host.scriptDialog(Script("ASYSTBOX", {Type(kAsystComment1, std::string(70, 'a')), Type(kAsystComment2, "second"),
                                        Click(kAsystRealButton), "OK"}));
  ASSERT_EQ(AsystDialog(0, job, "Samples per sec. = 20/1", {}), 1);
  EXPECT_EQ(job.dataType, kAsystReal);
  EXPECT_EQ(job.headerComment, "Samples per sec. = 20/1      " + std::string(35, 'a')) << "the line holds 64 bytes";
  EXPECT_EQ(job.secondComment, "second");
  ExportJob cancelled;
  host.scriptDialog(Script("ASYSTBOX", {Type(kAsystComment1, "x"), "Cancel"}));
  EXPECT_EQ(AsystDialog(0, cancelled, "r", {}), 0);
  EXPECT_TRUE(cancelled.headerComment.empty());
}

TEST_F(ExportDialogTest, TheSpreadsheetDialogChecksTheMarkChannelAndRemembersItsChoices) {
  ExportJob job;
  job.eventMarksShown = true;
  host.scriptDialog(Script("LOTUSBOX", {Type(kSheetMarkChannel, "9"), "OK", Type(kSheetMarkChannel, "2"),
                                        Click(kSheetFirstBox), Click(kSheetFirstBox + 4), Click(kSheetDateTimeBox),
                                        Type(kSheetComment1, "first"), Type(kSheetComment2, "second"), "OK"}));
  ASSERT_EQ(SpreadsheetDialog(0, job, "Samples per sec. = 20/1", 2, memory, {}), 1);
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Channel number is invalid."}));
  EXPECT_EQ(job.markChannel, 2u);
  EXPECT_EQ(job.sheetOptions, kSheetComments | kSheetRelativeTime | kSheetDateTime);
  EXPECT_EQ(job.headerComment, "\"first\"\n") << "the rate line is left out with its box clear";
  EXPECT_EQ(job.secondComment, "\"second\"\n");
  const std::string parameters = ReadAll("DIZERARO.BIN");
  EXPECT_EQ(parameters[989], 2);
  EXPECT_EQ(static_cast<std::uint8_t>(parameters[950]), (kSheetComments | kSheetRelativeTime | kSheetDateTime) ^ 3);

  ExportJob hidden;  // event marks not shown: the field is disabled and the channel kept
  host.scriptDialog(Script("LOTUSBOX", {"OK"}));
  ASSERT_EQ(SpreadsheetDialog(0, hidden, "r", 2, memory, {}), 1);
  EXPECT_EQ(hidden.markChannel, 2u);
}

TEST_F(ExportDialogTest, TheTypedCommentsReachTheOutputInTheOemCharacterSet) {
  // "\xE9" and "\xB0" are e-acute and the degree sign as the window types them; the data file's
  // character set holds them as 0x82 and 0xF8.
  ExportJob asyst;
  host.scriptDialog(Script("ASYSTBOX", {Type(kAsystComment1, "T\xB0"), Type(kAsystComment2, "caf\xE9"), "OK"}));
  ASSERT_EQ(AsystDialog(0, asyst, "r", {}), 1);
  EXPECT_EQ(asyst.headerComment, "r      T\xF8");
  EXPECT_EQ(asyst.secondComment, "caf\x82");
  ExportJob sheet;
  memory.options = kSheetComments;
  host.scriptDialog(Script("LOTUSBOX", {Type(kSheetComment1, "T\xB0"), Type(kSheetComment2, "caf\xE9"), "OK"}));
  ASSERT_EQ(SpreadsheetDialog(0, sheet, "r", 2, memory, {}), 1);
  EXPECT_EQ(sheet.headerComment, "\"T\xF8\"\n");
  EXPECT_EQ(sheet.secondComment, "\"caf\x82\"\n");
}

}  // namespace
}  // namespace kx::pb::test
