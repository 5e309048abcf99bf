// The output checks of Save As and the CALC road: the viewed file is never an output (by any
// link), an existing output needs a yes, an older file's calibration-file name is kept free,
// channel counts are bounded; CALC of a compressed view writes nothing; the computation program
// gets the output path as one argument.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "playback/export/convert_driver.h"
#include "playback/export/export_dialogs.h"
#include "playback/export/save_as.h"
#include "playback/export/tests/support/export_test_support.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/messages.h"

namespace kx::pb::test {
namespace {

using ui::test::Script;
using ui::test::Type;

namespace fs = std::filesystem;

// Each row queues at most one answer, makes one job and calls ValidateSaveAsOutput once, checking
// both the verdict and the box shown. All rows share one folder, so the files made here must stay
// in place for the whole loop.
TEST_F(ExportTest, TheOutputChecksRefuseTheInputExistingFilesOnNoAndIllegalChannelCounts) {
  Fixture f;
  f.channels = 2;
  f.samples = RampSamples(2, 10);
  WriteFixture("run.KVR", f);
  fs::create_symlink("run.KVR", "link.KVR");
  // A hard link has no target path to resolve, so a comparison of resolved names would miss this
  // one; it is recognised only by comparing the files themselves.
  fs::create_hard_link("run.KVR", "hard.KVR");
  WriteBytes("old.TXT", "x");
  OpenFileState file;
  OpenForExport(file, "run.KVR");
  const struct {
    const char* name;
    char format;
    // With {7, 9} both channels lie outside the two-channel file and the job is refused; with {1}
    // one real channel remains and it passes.
    std::vector<unsigned> strips;  // visible channels only when not empty
    // 0 means that no answer is queued, because the row expects no question.
    int answer;                     // to the overwrite question
    bool accepted;
    const char* box;  // the last box ("" none)
  } cases[] = {
      {"run.KVR", '1', {}, 0, false, "File same as input! Name must be reentered."},
      {"./RUN.KVR", '1', {}, 0, true, ""},  // names are case-sensitive here: another file
      {"link.KVR", '3', {}, 0, false, "File same as input! Name must be reentered."},
      {"hard.KVR", '3', {}, 0, false, "File same as input! Name must be reentered."},
      {"old.TXT", '1', {}, ui::IDNO, false, "File already exists! Do you want to destroy?"},
      {"old.TXT", '1', {}, ui::IDYES, true, "File already exists! Do you want to destroy?"},
      {"new.TXT", '1', {7, 9}, 0, false, "Illegal number of output channels."},
      {"new.TXT", '1', {1}, 0, true, ""},
      {"run.KVR", ':', {}, 0, true, ""},  // the per-channel names are checked instead
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // LastBox would still return the box of an earlier row, so the count taken here tells "no box
    // this time" from an old text.
    const std::size_t before = host.boxes().size();
    if (c.answer) host.answerBox(c.answer);
    ExportJob job = JobFor(c.format, 2, 0, 9, c.name);
    job.visibleChannelsOnly = !c.strips.empty();
    job.slotChannels = c.strips;
    EXPECT_EQ(ValidateSaveAsOutput(file, job), c.accepted);
    EXPECT_EQ(host.boxes().size() == before ? std::string() : LastBox(), c.box);
  }
}

// The name conflict arises for a CALC output, or when visible channels only and a calibration from
// file come together. The three kFormatAscii rows show that either condition alone is accepted,
// and the NEW.TXT row that another base name is free even for CALC.
TEST_F(ExportTest, AnOlderFilesCalibrationFileNameIsKeptFree) {
  WriteBytes("OLD.DAT", OlderHeaderBytes(3, {}, RampSamples(3, 20)));
  OpenFileState file;
  OpenForExport(file, "OLD.DAT");
  // The rule under test concerns files with the older header; had the file opened as a new one,
  // the rows below would say nothing about it.
  ASSERT_FALSE(file.newHeader);
  const struct {
    const char* name;
    char format;
    bool visibleOnly, calibrationFromFile, accepted;
  } cases[] = {
      {"OLD.TXT", kFormatCalc, false, false, false},  // CALC output beside the calibration file
      {"old.txt", kFormatCalc, false, false, false},  // the base name without regard to case
      {"OLD.TXT", kFormatAscii, true, true, false},   // visible channels of a file calibration
      {"OLD.TXT", kFormatAscii, true, false, true},
      {"OLD.TXT", kFormatAscii, false, true, true},
      {"NEW.TXT", kFormatCalc, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = host.boxes().size();
    ExportJob job = JobFor(c.format, 3, 0, 19, c.name);
    job.visibleChannelsOnly = c.visibleOnly;
    // One channel that the file has keeps the visible-only rows clear of the refusal for an
    // illegal channel count.
    job.slotChannels = {0};
    OutputCheck check;
    check.calibrationFromFile = c.calibrationFromFile;
    EXPECT_EQ(ValidateSaveAsOutput(file, job, check), c.accepted);
    // The braces keep the if/else inside the gtest macro apart from the else that follows.
    if (!c.accepted) { EXPECT_EQ(LastBox(), "Must use different base name to avoid .cal file conflict at file swap or exit."); }
    else EXPECT_EQ(host.boxes().size(), before);
  }
}

TEST_F(ExportTest, PerChannelNamesAreCheckedAsTheyWillBeCreatedAndTheQuestionIsAskedOnce) {
  OpenFileState file;
  // The input itself bears a per-channel name: three channels saved as run.KVR become run.K01,
  // run.K02 and run.K03, and the second is the open file.
  OpenRamp(file, 3, 4, "run.K02");
  EXPECT_FALSE(ValidateSaveAsOutput(file, JobFor(':', 3, 0, 3, "run.KVR")))
      << "channel 2's file would be the input";
  EXPECT_EQ(LastBox(), "File same as input! Name must be reentered.");
  WriteBytes("out.N01", "x");
  WriteBytes("out.N03", "x");
  const std::size_t before = host.boxes().size();
  // Two of the three outputs exist already, out.N01 and out.N03, yet one answer is queued and the
  // count below may rise by just one, so a single yes covers the whole set.
  host.answerBox(ui::IDYES);
  EXPECT_TRUE(ValidateSaveAsOutput(file, JobFor(':', 3, 0, 3, "out.NCD")));
  EXPECT_EQ(host.boxes().size(), before + 1);
}

// Only a dot in the last path component counts as an extension: a search of the whole of
// "./d.x/out" would stop at ".x" and add nothing. From a list of patterns the first is taken, and
// "*.*" has no extension to give.
TEST_F(ExportTest, MatchFilterExtensionAddsThePatternsExtensionToANameWithout) {
  const struct {
    const char* name;
    const char* pattern;
    const char* result;
  } cases[] = {{"out", "*.TXT", "out.TXT"},          {"out.csv", "*.TXT", "out.csv"},
               {"../out", "*.TXT;*.CSV", "../out.TXT"}, {"./d.x/out", "*.TXT", "./d.x/out.TXT"},
               {"out", "*.*", "out"}};
  for (const auto& c : cases) EXPECT_EQ(MatchFilterExtension(c.name, c.pattern), c.result);
  EXPECT_TRUE(HasWildcards("*.TXT"));
  EXPECT_FALSE(HasWildcards("a.TXT"));
}

TEST_F(ExportTest, CalcRunsTheComputationProgramOnTheDataFileItWrote) {
  OpenFileState file;
  OpenRamp(file, 2, 50);
  const std::string folder = fs::current_path().string();
  fs::copy_file(KX_RECKON_PATH, folder + "/RECKON");
  // The variable must be set before the run, since the computation program inherits it from this
  // process.
  ASSERT_EQ(::setenv("KX_RECKON_LOG", (folder + "/reckon.log").c_str(), 1), 0);

  // The blank in the name is deliberate: the log checked below holds the path on one line, which
  // it would not if the command were split at blanks.
  ExportJob job = JobFor(kFormatCalc, 2, 0, 49, folder + "/calc out.KVR");
  job.compression = 4;
  SaveAsSurroundings around;
  around.programFolder = folder;
  around.iniPath = folder + "/ZODAROZ.INI";
  EXPECT_EQ(SaveAsConverted(file, job, around), 1);
  EXPECT_EQ(LastBox(), "Cannot CALC compressed file.");
  EXPECT_FALSE(fs::exists(job.outputPath));

  int waits = 0;
  around.beforeWait = [&] { ++waits; };
  around.afterWait = [&] { ++waits; };
  // The compression of 4 stays set; asking for all values is what lets the same job through now.
  job.outputAllValues = true;
  ASSERT_EQ(SaveAsConverted(file, job, around), 0) << LastBox();
  // Both callbacks raise the same counter, so 2 means one call before the wait and one after it.
  EXPECT_EQ(waits, 2);
  EXPECT_EQ(ReadAll("reckon.log"), folder + "/RECKON.EXE\n" + folder + "/calc out.KVR\n");
  ::unsetenv("KX_RECKON_LOG");
}

// F1 of [BTools] takes effect only if [Tools] has a TEXT1 that is not "removed" in either spelling
// shown, and only if F1 is not empty; otherwise the command falls back to RECKON.EXE in the
// program folder.
TEST_F(ExportTest, TheToolsSectionChoosesAnotherComputationProgram) {
  const struct {
    const char* ini;
    const char* program;
  } cases[] = {
      {"", "/p/RECKON.EXE"},
      {"[BTools]\r\nF1=/x/CALC2\r\n", "/p/RECKON.EXE"},
      {"[BTools]\r\nF1=/x/CALC2\r\n[Tools]\r\nTEXT1=REMOVED\r\n", "/p/RECKON.EXE"},
      {"[BTools]\r\nF1=/x/CALC2\r\n[Tools]\r\nTEXT1=Removed\r\n", "/p/RECKON.EXE"},
      {"[BTools]\r\nF1=/x/CALC2\r\n[Tools]\r\nTEXT1=Calc\r\n", "/x/CALC2"},
      {"[BTools]\r\nF1=\r\n[Tools]\r\nTEXT1=Calc\r\n", "/p/RECKON.EXE"},
  };
  for (const auto& c : cases) {
    WriteBytes("ZODAROZ.INI", c.ini);
    EXPECT_EQ(CalcCommand("/p", (fs::current_path() / "ZODAROZ.INI").string(), "a b.KVR"), (std::vector<std::string>{c.program, "a b.KVR"})) << c.ini;
  }
  // A program that cannot be started is reported through the result, as 1.
  EXPECT_EQ(RunAndWait({"/no/such/program"}), 1);
}

TEST_F(ExportTest, SaveAsRunsTheFileDialogTheFormatsCommentDialogAndTheConversion) {
  RegisterFileDialogResources();
  RegisterExportDialogs();
  OpenFileState file;
  OpenRamp(file, 2, 900);
  FileDialogMemory memory;
  FileNameContext names;
  names.memory = &memory;
  SpreadsheetMemory sheet;
  SaveAsDialogs dialogs;
  dialogs.names = &names;
  dialogs.sheet = &sheet;
  const std::string folder = fs::current_path().string();

  // The 900 scans are numbered 0 to 899, so a start at 900 is one past the end. It is refused
  // before the file dialog opens.
  ExportJob outside = JobFor(kFormatAscii, 2, 900, 0, "");
  EXPECT_EQ(DoSaveAs(0, file, outside, dialogs, {}), 1);
  EXPECT_EQ(LastBox(), "Cursor is outside of data.");
  EXPECT_TRUE(host.fileDialogs().empty());

  // Dialog answers are queued before DoSaveAs, which runs the dialogs to their end before it
  // returns. The click on the ninth button overrides the kFormatAscii that the job came with.
  host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kFirstFormatButton + 8));  // "&9) EASYEST LX or AG"
    return ui::FileDialogResult{true, folder + "/out.EAS", 2};
  });
  host.scriptDialog(Script("ASYSTBOX", {Type(kAsystComment1, "note"), "OK"}));
  ASSERT_EQ(DoSaveAs(0, file, JobFor(kFormatAscii, 2, 0, 899, ""), dialogs, {}), 0);
  const std::string b = ReadAll("out.EAS");
  EXPECT_EQ(At<std::uint16_t>(b, 8), 0x5959);
  EXPECT_EQ(At<std::uint16_t>(b, 30), kAsystReal) << "EASYEST preselects Real";
  // The comment field is 64 bytes: 23 of sample rate text, 6 blanks, 4 of "note" and 31 zero
  // bytes. The zeros are appended as a counted string because a literal would end at the first
  // one.
  EXPECT_EQ(b.substr(1024, 64), std::string("Samples per sec. = 20/1      note") + std::string(31, '\0'));

  host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kFirstFormatButton + 3));  // "&4) ASYST(ANT)"
    return ui::FileDialogResult{true, folder + "/out.ASY", 2};
  });
  // No data type is chosen in this script, so the Real found below is carried over from the
  // EASYEST save above; the order of the two saves matters.
  host.scriptDialog(Script("ASYSTBOX", {"OK"}));
  ASSERT_EQ(DoSaveAs(0, file, JobFor(kFormatAscii, 2, 0, 899, ""), dialogs, {}), 0);
  EXPECT_EQ(At<std::uint16_t>(ReadAll("out.ASY"), 30), kAsystReal) << "ASYST offers the data type chosen last";

  host.answerFileDialogWith([&](const ui::FileDialogRequest& r) {
    ui::UserClick(ui::GetDlgItem(r.hookDialog, kFirstFormatButton + 3));
    return ui::FileDialogResult{true, folder + "/gone.ASY", 2};
  });
  host.scriptDialog(Script("ASYSTBOX", {"Cancel"}));
  EXPECT_EQ(DoSaveAs(0, file, JobFor(kFormatAscii, 2, 0, 899, ""), dialogs, {}), 1);
  EXPECT_FALSE(fs::exists("gone.ASY")) << "a cancelled comment dialog leaves no file";
}

}  // namespace
}  // namespace kx::pb::test
