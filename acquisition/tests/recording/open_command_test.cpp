// Open and what follows a full file through it: the open dialog and its remembered
// extension, an existing file offered for append, a new file sized by the File Size dialog, the
// question about a name without a number when both "on Full" options are on, the automatic next
// file (deleted and recorded anew when it exists, refused when the drive has no room), names held
// by another program, and the ring of next files after full ones; and a commented mark entered
// before any recording.
#include "acquisition/recording/open_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "acquisition/control/rate_setup.h"
#include "acquisition/device/device_groups.h"
#include "acquisition/dialogs/file_size_dialog.h"
#include "acquisition/dialogs/recording_dialogs.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/file_full.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/reference_header.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/live_window_rig.h"
#include "acquisition/tests/support/status_rig.h"
#include "common/parameter_block.h"
#include "platform/file.h"
#include "platform/tests/support/child_process.h"
#include "ui/tests/support/dialog_script.h"
#include "ui/window/common_dialogs.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

using ui::test::Expect;
using ui::test::Script;
using ui::test::Type;

constexpr std::uint64_t kPlentyOfRoom = 1ull << 40;
constexpr char kAppendQuestion[] = "File already exists. Do you want to append to it?";
constexpr char kNonNumeric[] = "Non-numeric filename tail makes Record Next File on Full delete and rewrite.";

// A program state with its control block, a main window with the program's menu (whose posted
// commands the test takes off the queue), and a folder of data files.
class OpenRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.created);
    static const bool registered = [] {
      RegisterMenuTemplates();
      ui::WNDCLASS wc;
      wc.lpszClassName = "OpenRigMain";
      wc.lpszMenuName = "KX361AC";
      wc.lpfnWndProc = &ui::DefWindowProc;
      return ui::RegisterClass(wc) != 0;
    }();
    ASSERT_TRUE(registered);
    s.mainWindow = ui::CreateWindowEx(0, "OpenRigMain", "main", ui::WS_OVERLAPPED, 0, 0, 10, 10, 0, 0);
    ASSERT_NE(s.mainWindow, 0u);
    s.menu = ui::GetMenu(s.mainWindow);
    // The remote mode items, where the menu template does not hold them.
    if (ui::GetMenuState(s.menu, kCmdRemoteEventsPlus, ui::MF_BYCOMMAND) == ui::kMenuFailed) {
      const ui::HMENU remote = ui::CreatePopupMenu();
      for (ui::UINT id = kCmdRemoteEventsPlus; id <= kCmdRemoteStorage0; ++id) {
        ui::AppendMenu(remote, ui::MF_STRING, id, "Remote " + std::to_string(id));
      }
      ui::AppendMenu(s.menu, ui::MF_POPUP, remote, "Remote");
    }
    s.writerMutexHeld = true;  // no disk writer here: the program holds its mutex between files
    s.channels[0].physicalChannel = 1;  // the rig's channels 0 and 1 are inputs 1 and 2
    s.channels[1].physicalChannel = 2;
    s.device.analogInputs = 8;
    SetFileSize(s, 100 * 1024);
    s.parameterFile.defaultFileSize = 100 * 1024;
    s.header.sampleInterval = 0.001;
    s.recording.diskFreeBytes = [this](const std::string&) { return freeBytes; };
  }
  void TearDown() override {
    s.recording.file.reset();
    test::TakePostedCommands();
    ui::DestroyWindow(s.mainWindow);
  }

  std::string path(const std::string& name) const { return dir / name; }
  void setOptions(bool openNew, bool recordNext) {
    s.settings.switches.openNewFileOnFull = openNew;
    s.settings.switches.recordNextFileOnFull = recordNext;
  }
  RecordingEnvironment quietEnvironment() {
    RecordingEnvironment env;
    env.warn = [](StringId, const std::string&) {};
    env.askYesNo = [](StringId, const std::string&) { return true; };
    env.now = [] { return 1u; };
    return env;
  }
  // A finished data file of this state's channels.
  void writeDataFile(const std::string& name) {
    RecordingEnvironment env = quietEnvironment();
    RecordingFile file;
    ASSERT_EQ(file.create(path(name), BuildFileHeader(s), RecordedAnnotations(s), env), 0);
    DataFileImage image = BuildFileHeader(s);
    ASSERT_EQ(file.close(image, RecordedAnnotations(s), env), 0);
  }
  // `name` open for recording, as Record leaves it.
  void recordInto(const std::string& name) {
    RecordingEnvironment env = quietEnvironment();
    s.recording.file = std::make_unique<RecordingFile>();
    ASSERT_EQ(s.recording.file->create(path(name), BuildFileHeader(s), RecordedAnnotations(s), env), 0)
        << name << " could be created anew";
    ASSERT_TRUE(ChooseDataFile(s, path(name)));
    s.recording.state = 1;
  }
  // Open on `file`, answered Yes to the append and OK to its size; the boxes seen before are
  // forgotten. True when the command ran.
  bool openAndAppend(const std::string& file) {
    s.recording.fileChosen = false;
    host.answerFileDialog(file);
    host.answerBox(ui::IDYES);
    host.scriptDialog(Script("FILESIZEBOX", {"OK"}));
    rig.rig.newTexts();
    return DispatchRecordingCommand(s, kCmdOpen);
  }
  std::string fileText(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  std::string chosenName() const {
    return s.recording.fileChosen ? std::filesystem::path(s.recording.dataFileName).filename().string() : "";
  }

  test::StatusRig rig;
  ProgramState& s = rig.s;
  ui::ScriptedHost& host = rig.rig.host;
  kxtest::TempFolder dir;
  std::uint64_t freeBytes = kPlentyOfRoom;
};

// Each way through Open: what the user and the file system answer, and what Open leaves: the
// chosen file, the size taken, the messages, Record posted, and the files on the disk.
TEST_F(OpenRig, EachWayThroughOpen) {
  enum Option : unsigned { openNew = 1, recordNext = 2, pending = 4 };
  struct Case {
    const char* name;
    unsigned options;
    std::string current;               // the name Open starts from
    std::vector<std::string> existing; // files with the text "old" ("NAME!": a finished data file)
    std::vector<std::string> held;     // files another program holds open
    std::string answer;                // the open dialog's answer ("" cancels); none when pending
    std::vector<int> boxAnswers;
    std::vector<std::string> sizeScript;  // FILESIZEBOX steps, none = the dialog is not expected
    std::uint64_t free;
    // Expected:
    std::string chosen;                // "" = no file chosen
    std::uint32_t size;
    std::vector<std::string> boxes;
    std::vector<ui::UINT> posted;
    std::vector<std::string> gone;     // files deleted
  };
  const std::string missing = path("no such folder/RUN1.KVR");
  const std::vector<Case> cases = {
      {"a new file: OK in File Size chooses it", 0, "", {}, {}, "RUN1.KVR", {}, {Type(kFileSizeEdit, "200"), "OK"},
       kPlentyOfRoom, "RUN1.KVR", 200 * 1024, {}, {}, {}},
      {"a new file: Cancel in File Size chooses nothing", 0, "", {}, {}, "RUN1.KVR", {}, {"Cancel"}, kPlentyOfRoom,
       "", 100 * 1024, {}, {}, {}},
      {"Cancel in the open dialog", 0, "", {}, {}, "", {}, {}, kPlentyOfRoom, "", 100 * 1024, {}, {}, {}},
      {"an existing file: No to append keeps it as it is", 0, "", {"RUN1.KVR"}, {}, "RUN1.KVR", {ui::IDNO}, {},
       kPlentyOfRoom, "RUN1.KVR", 100 * 1024, {kAppendQuestion}, {}, {}},
      {"an existing file: Yes and the size to add, but no disk writer takes it: no file is chosen", 0, "",
       {"RUN1.KVR!"}, {}, "RUN1.KVR", {ui::IDYES}, {Type(kFileSizeEdit, "50"), "OK"}, kPlentyOfRoom, "",
       50 * 1024, {kAppendQuestion, "Recording ended with \"Not ready\". Correct error, then select OK."}, {}, {}},
      {"an existing file that holds no data file: Yes, and it is refused before any size is asked", 0, "",
       {"RUN1.KVR"}, {}, "RUN1.KVR", {ui::IDYES}, {}, kPlentyOfRoom, "", 100 * 1024,
       {kAppendQuestion, "File " + path("RUN1.KVR") + " has an invalid header."}, {}, {}},
      {"an existing file: Yes, then Cancel in File Size appends nothing and chooses nothing", 0, "", {"RUN1.KVR!"},
       {}, "RUN1.KVR", {ui::IDYES}, {"Cancel"}, kPlentyOfRoom, "", 100 * 1024, {kAppendQuestion}, {}, {}},
      {"both options, no number before the extension: OK to box 120", openNew | recordNext, "", {}, {}, "RUN.KVR",
       {ui::IDOK}, {"OK"}, kPlentyOfRoom, "RUN.KVR", 100 * 1024, {kNonNumeric}, {}, {}},
      {"both options, no number: Cancel to box 120", openNew | recordNext, "", {}, {}, "RUN.KVR", {ui::IDCANCEL}, {},
       kPlentyOfRoom, "", 100 * 1024, {kNonNumeric}, {}, {}},
      {"both options with a number: no question", openNew | recordNext, "", {}, {}, "RUN01.KVR", {}, {"OK"},
       kPlentyOfRoom, "RUN01.KVR", 100 * 1024, {}, {}, {}},
      {"one option, no number: no question", openNew, "", {}, {}, "RUN.KVR", {}, {"OK"}, kPlentyOfRoom, "RUN.KVR",
       100 * 1024, {}, {}, {}},
      {"the automatic next file: Record follows", openNew | recordNext | pending, "RUN2.KVR", {}, {}, "", {}, {},
       kPlentyOfRoom, "RUN2.KVR", 100 * 1024, {}, {kCmdRecord}, {}},
      {"the automatic next file exists: it is deleted to be recorded anew", recordNext | pending, "RUN2.KVR",
       {"RUN2.KVR"}, {}, "", {}, {}, kPlentyOfRoom, "RUN2.KVR", 100 * 1024, {}, {kCmdRecord}, {"RUN2.KVR"}},
      {"the automatic next file without room on the drive", openNew | recordNext | pending, "RUN2.KVR", {}, {}, "",
       {}, {}, 99 * 1024 + 1023, "", 100 * 1024, {"Disk only has 99 KiloBytes available."}, {}, {}},
      {"held by another program, both options: the next name", openNew | recordNext, "", {}, {"RUN1.KVR"},
       "RUN1.KVR", {}, {"OK"}, kPlentyOfRoom, "RUN2.KVR", 100 * 1024, {}, {}, {}},
      {"the automatic next file held: the one after it", openNew | recordNext | pending, "RUN1.KVR", {"RUN2.KVR"},
       {"RUN1.KVR"}, "", {}, {}, kPlentyOfRoom, "RUN2.KVR", 100 * 1024, {}, {kCmdRecord}, {"RUN2.KVR"}},
      {"held by another program, one option: warning 65", openNew, "", {}, {"RUN1.KVR"}, "RUN1.KVR", {}, {},
       kPlentyOfRoom, "", 100 * 1024,
       {"Sharing violation on " + path("RUN1.KVR") + ". Exit playback during open for append."}, {}, {}},
      {"the automatic next file held, alternating names: warning 65", recordNext | pending, "RUNB.KVR", {},
       {"RUNB.KVR"}, "", {}, {}, kPlentyOfRoom, "", 100 * 1024,
       {"Sharing violation on " + path("RUNB.KVR") + ". Exit playback during open for append."}, {}, {}},
      {"every name of the ring held: warning 65, no endless search", openNew | recordNext | pending, "RUN1.KVR",
       {}, {"RUN0.KVR", "RUN1.KVR", "RUN2.KVR"}, "", {}, {}, kPlentyOfRoom, "", 100 * 1024,
       {"Sharing violation on " + path("RUN0.KVR") + ". Exit playback during open for append."}, {}, {}},
      {"any other error: warning 66 with its code", 0, "", {}, {}, missing, {}, {}, kPlentyOfRoom, "", 100 * 1024,
       {"Could not open " + missing + ", DOS error code = 3."}, {}, {}},
  };
  s.parameterFile.block.fileNumberLimit = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    setOptions(c.options & openNew, c.options & recordNext);
    s.status.numbering = {};
    s.recording.dataFileName = c.current.empty() ? "" : path(c.current);
    s.recording.fileChosen = false;
    s.recording.nextFilePending = c.options & pending;
    SetFileSize(s, 100 * 1024);
    s.parameterFile.defaultFileSize = 100 * 1024;
    freeBytes = c.free;
    for (const std::string& e : c.existing) {
      if (e.back() == '!') {
        writeDataFile(e.substr(0, e.size() - 1));
      } else {
        std::ofstream(path(e)) << "old";
      }
    }
    std::vector<plat::File> holders;
    for (const std::string& h : c.held) {
      holders.push_back(plat::File::Open(path(h), plat::FileAccess::ReadWrite, plat::FileShare::None,
                                         plat::FileDisposition::OpenAlways));
      ASSERT_TRUE(holders.back());
    }
    // The plain files before (a data file reopened for append changes its counts).
    std::map<std::string, std::string> before;
    for (const std::string& e : c.existing) {
      if (e.back() != '!') before[e] = fileText(e);
    }
    for (const std::string& h : c.held) before[h] = "";
    const std::size_t dialogsBefore = host.fileDialogs().size();
    const std::size_t sizeDialogsBefore = host.dialogs().size();
    if (!(c.options & pending)) host.answerFileDialog(c.answer.empty() || c.answer[0] == '/' ? c.answer : path(c.answer));
    for (int a : c.boxAnswers) host.answerBox(a);
    if (!c.sizeScript.empty()) host.scriptDialog(Script("FILESIZEBOX", c.sizeScript));
    rig.rig.newTexts();

    EXPECT_TRUE(DispatchRecordingCommand(s, kCmdOpen));

    EXPECT_EQ(host.fileDialogs().size() - dialogsBefore, (c.options & pending) ? 0u : 1u);
    EXPECT_EQ(host.dialogs().size() - sizeDialogsBefore, c.sizeScript.empty() ? 0u : 1u) << "File Size shown";
    EXPECT_EQ(chosenName(), c.chosen);
    EXPECT_EQ(s.fileSizeBytes, c.size);
    EXPECT_EQ(rig.rig.newTexts(), c.boxes);
    EXPECT_EQ(test::TakePostedCommands(), c.posted);
    EXPECT_FALSE(s.recording.nextFilePending) << "Open clears the automatic next file";
    EXPECT_EQ(s.recording.state, 0) << "nothing is recorded by Open";
    for (const auto& [name, text] : before) {
      const bool deleted = std::find(c.gone.begin(), c.gone.end(), name) != c.gone.end();
      EXPECT_EQ(exists(name), !deleted) << name;
      if (!deleted) {
        EXPECT_EQ(fileText(name), text) << name << " is untouched";
      }
    }
  }
}

// Insert Commented Mark while nothing is recorded: the comment waits for the next Record (the
// recording road's process test shows it at the recording's start); the dialog shows the comment
// already waiting, Cancel keeps it and an empty text drops it.
TEST_F(OpenRig, ACommentedMarkWhileNotRecordingWaitsForTheRecording) {
  struct Case {
    std::vector<std::string> script;
    bool pending;
    std::string text;
  };
  const Case cases[] = {
      {{Expect(kEventCommentEdit, ""),
        Expect(kEventCommentNote, "This comment will be applied when recording is started."),
        Type(kEventCommentEdit, "valve"), "OK"},
       true, "valve"},
      {{Expect(kEventCommentEdit, "valve"), Type(kEventCommentEdit, "other"), "Cancel"}, true, "valve"},
      {{Expect(kEventCommentEdit, "valve"), Type(kEventCommentEdit, ""), "OK"}, false, ""},
  };
  for (const Case& c : cases) {
    const std::string script = Script("EVTCMNTBOX", c.script);
    SCOPED_TRACE(script);
    host.scriptDialog(script);
    EXPECT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
    EXPECT_EQ(s.recording.commentPending, c.pending);
    if (c.pending) {
      EXPECT_EQ(s.recording.pendingComment, c.text);
    }
  }
  EXPECT_TRUE(rig.rig.newTexts().empty());
}

// The open dialog starts from the current name (after a full file, the next one) and offers the
// extension chosen last: as the default extension when it has at most three characters, and in
// the filter's second pair with the filter chosen last.
TEST_F(OpenRig, TheDialogStartsFromTheCurrentNameAndTheLastExtension) {
  struct Step {
    std::string answer;
    int filterIndex;
    // What the dialog showed:
    std::string startName;
    std::string filter;
    std::string defaultExtension;
    int shownFilterIndex;
  };
  const std::string kvr = std::string("ALL Files (*.*)\0*.*\0Kivrel Files (*.KVR)\0*.KVR\0", 46);
  const std::string long4 = std::string("ALL Files (*.*)\0*.*\0Kivrel Files (*.long)\0*.long\0", 48);
  const std::string dat = std::string("ALL Files (*.*)\0*.*\0Kivrel Files (*.dat)\0*.dat\0", 46);
  const std::vector<Step> steps = {
      {"RUN7.KVR", 2, path("RUN6.KVR"), kvr, "KVR", 2},
      {"data.long", 1, path("RUN7.KVR"), kvr, "KVR", 2},
      {"run.dat", 2, path("data.long"), long4, "", 1},
      {"", 2, path("run.dat"), dat, "dat", 2},
  };
  s.recording.dataFileName = path("RUN6.KVR");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.answer);
    host.answerFileDialogWith([&](const ui::FileDialogRequest&) {
      ui::FileDialogResult r;
      r.ok = !step.answer.empty();
      r.path = path(step.answer);
      r.filterIndex = step.filterIndex;
      return r;
    });
    host.scriptDialog("FILESIZEBOX: OK");
    s.recording.fileChosen = false;
    OpenDataFile(s);
    const ui::FileDialogRequest& shown = host.fileDialogs().back().request;
    EXPECT_EQ(shown.fileName, step.startName);
    EXPECT_EQ(ui::ParseFilterPairs(step.filter), shown.filters);
    EXPECT_EQ(shown.defaultExtension, step.defaultExtension);
    EXPECT_EQ(shown.filterIndex, step.shownFilterIndex);
  }
}

// The data file of the command line: a name given directly is chosen (an existing file after the
// append question); a name from "*" is always a file to create: an existing one is the automatic
// next file, which Record's Open deletes and records anew without a dialog.
TEST_F(OpenRig, TheCommandLineNameIsTakenAsGiven) {
  struct Case {
    const char* name;
    bool fromAutoRecordName, exists;
    // Expected:
    bool chosen, pending;
    std::vector<std::string> boxes;
    bool deletedByRecord;
  };
  const std::vector<Case> cases = {
      {"named, new", false, false, true, false, {}, false},
      {"named, existing, not appended at start-up: only named", false, true, true, false, {}, false},
      {"from \"*\", new", true, false, true, false, {}, false},
      {"from \"*\", existing: the automatic next file", true, true, false, true, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path("RUN5.KVR"));
    if (c.exists) std::ofstream(path("RUN5.KVR")) << "old";
    s.recording.fileChosen = false;
    s.recording.nextFilePending = false;
    if (!c.boxes.empty()) host.answerBox(ui::IDNO);
    EXPECT_EQ(TakeCommandLineDataFile(s, path("RUN5.KVR"), c.fromAutoRecordName), 0);
    EXPECT_EQ(s.recording.fileChosen, c.chosen);
    EXPECT_EQ(s.recording.nextFilePending, c.pending);
    EXPECT_EQ(s.recording.dataFileName, path("RUN5.KVR"));
    EXPECT_EQ(rig.rig.newTexts(), c.boxes);
    if (c.pending) {
      EXPECT_TRUE(DispatchRecordingCommand(s, kCmdRecord));
      EXPECT_EQ(test::TakePostedCommands(), std::vector<ui::UINT>{kCmdRecord}) << "Record follows Open";
      EXPECT_EQ(chosenName(), "RUN5.KVR");
    }
    EXPECT_EQ(exists("RUN5.KVR"), c.exists && !c.deletedByRecord);
    EXPECT_TRUE(host.fileDialogs().empty());
  }
}

// Record without a chosen file runs Open first; cancelling its dialog records nothing.
TEST_F(OpenRig, RecordWithoutAFileAsksForOneFirst) {
  host.answerFileDialog("");
  EXPECT_TRUE(DispatchRecordingCommand(s, kCmdRecord));
  EXPECT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(s.recording.state, 0);
  EXPECT_FALSE(s.recording.fileChosen);
  EXPECT_TRUE(host.dialogs().empty()) << "no File Size dialog";
}

// Record resets the count of a USB text-list instrument: a new file with either Reset Count
// option, a file already open with Reset Count on Manual Record only; other devices never.
TEST_F(OpenRig, RecordResetsTheInstrumentsCountAsTheOptionsSay) {
  static int resets = 0;
  struct Case {
    const char* what;
    std::uint8_t letter;
    std::uint16_t flags;
    bool fileOpen;
    int resets;
  };
  const Case cases[] = {
      {"new file, no option", '1', 0, false, 0},
      {"new file, on New File Record", '1', AcquisitionFlag::resetCountOnNewFile, false, 1},
      {"new file, on Manual Record", '1', AcquisitionFlag::resetCountOnManualRecord, false, 1},
      {"file open, on New File Record", '1', AcquisitionFlag::resetCountOnNewFile, true, 0},
      {"file open, on Manual Record", '1', AcquisitionFlag::resetCountOnManualRecord, true, 1},
      {"not a USB text device", '-', AcquisitionFlag::resetCountOnNewFile | AcquisitionFlag::resetCountOnManualRecord,
       false, 0},
  };
  // No server here takes the arm of a file already open: its wait ends at once.
  const RecordingTimeouts before = RecordingWaits();
  RecordingWaits().serverArmMs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resets = 0;
    s.device.letters = ClassifyDeviceLetter(c.letter);
    s.driver.resetcount = [] { ++resets; };
    s.settings.acquisitionFlags = c.flags;
    std::filesystem::remove(path("RUN7.KVR"));
    if (c.fileOpen) {
      ASSERT_NO_FATAL_FAILURE(recordInto("RUN7.KVR"));
    } else {
      ASSERT_TRUE(ChooseDataFile(s, path("RUN7.KVR")));
    }
    EXPECT_TRUE(DispatchRecordingCommand(s, kCmdRecord));
    EXPECT_EQ(resets, c.resets);
    s.recording.file.reset();
    s.recording.state = 0;
    rig.rig.newTexts();
  }
  s.driver.resetcount = nullptr;
  RecordingWaits() = before;
}

// After full files the next names form the ring the user chose: with Record Next File on Full
// alone two names alternate, with both options the numbers wrap at the number limit. Each next
// file is taken without a dialog, an existing one of that name (an older recording of the ring)
// is deleted and recorded anew. With Open New File on Full alone the dialog offers the next
// name. Closing without a next file pending never deletes anything.
class NextFileAfterFull : public OpenRig {};

TEST_F(NextFileAfterFull, TheNamesFormTheRingTheUserChoseAndOlderFilesAreRewritten) {
  struct Case {
    const char* name;
    bool openNew, recordNext;
    std::string first;
    std::vector<std::string> ring;  // the names recorded after the first, in order
  };
  const std::vector<Case> cases = {
      {"Record Next File on Full alone: two names alternate", false, true, "DATA1.KVR",
       {"DATA2.KVR", "DATA1.KVR", "DATA2.KVR"}},
      {"both options: the numbers wrap at the limit", true, true, "RUN1.KVR", {"RUN2.KVR", "RUN0.KVR", "RUN1.KVR"}},
  };
  s.parameterFile.block.fileNumberLimit = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    setOptions(c.openNew, c.recordNext);
    s.status.numbering = {};
    ASSERT_NO_FATAL_FAILURE(recordInto(c.first));
    std::set<std::string> recorded = {c.first};
    for (const std::string& next : c.ring) {
      SCOPED_TRACE(next);
      HandleFileFull(s, 0);
      EXPECT_EQ(s.recording.state, 0) << "the full file is closed";
      ASSERT_EQ(test::TakePostedCommands(), std::vector<ui::UINT>{kCmdOpen});
      EXPECT_TRUE(s.recording.nextFilePending);
      const bool older = recorded.count(next) != 0;
      EXPECT_EQ(exists(next), older);
      EXPECT_TRUE(DispatchRecordingCommand(s, kCmdOpen));
      ASSERT_EQ(test::TakePostedCommands(), std::vector<ui::UINT>{kCmdRecord});
      EXPECT_EQ(chosenName(), next);
      EXPECT_FALSE(exists(next)) << "an older recording of the ring is deleted to be rewritten";
      ASSERT_NO_FATAL_FAILURE(recordInto(next));
      recorded.insert(next);
    }
    EXPECT_TRUE(host.fileDialogs().empty()) << "the next files take no dialog";
    EXPECT_TRUE(rig.rig.newTexts().empty());
    s.recording.file.reset();
    s.recording.state = 0;
  }

  // Open New File on Full alone: the dialog offers the next name; nothing is deleted.
  std::filesystem::remove_all(dir.path());
  std::filesystem::create_directories(dir.path());
  setOptions(true, false);
  writeDataFile("RUN8.KVR");
  ASSERT_NO_FATAL_FAILURE(recordInto("RUN7.KVR"));
  HandleFileFull(s, 0);
  ASSERT_EQ(test::TakePostedCommands(), std::vector<ui::UINT>{kCmdOpen});
  EXPECT_FALSE(s.recording.nextFilePending);
  host.answerFileDialogWith([](const ui::FileDialogRequest& request) {
    ui::FileDialogResult r;
    r.ok = true;
    r.path = request.fileName;  // the person takes the name offered
    return r;
  });
  host.answerBox(ui::IDNO);
  EXPECT_TRUE(DispatchRecordingCommand(s, kCmdOpen));
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.fileName, path("RUN8.KVR"));
  EXPECT_EQ(rig.rig.newTexts(), std::vector<std::string>{kAppendQuestion}) << "an existing one is only offered";
  EXPECT_TRUE(exists("RUN7.KVR"));
  EXPECT_TRUE(exists("RUN8.KVR"));
  EXPECT_TRUE(test::TakePostedCommands().empty());
}

// A full file leaves the Remote menus as the modes are (Insert Mark grayed in a remote mode),
// Stop grayed; Close leaves them so too.
TEST_F(OpenRig, AFullFileAndCloseLeaveTheRemoteMenusRight) {
  struct Case {
    const char* name;
    RemoteModes modes;
    bool commentOff;  // the parameter file's mark options switch commented marks off
  };
  const std::vector<Case> cases = {
      {"no remote mode", {0, 0}, false},
      {"remote storage 1", {0, 1}, false},
      {"remote events -", {2, 0}, true},
  };
  auto checked = [&](ui::UINT id) { return (ui::GetMenuState(s.menu, id, ui::MF_BYCOMMAND) & ui::MF_CHECKED) != 0; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRemoteModes(s.header, c.modes);
    s.parameterFile.block.markOptions = c.commentOff ? 0x01 : 0;
    auto expectMenus = [&] {
      EXPECT_EQ(IsMenuCommandGrayed(s, kCmdInsertMark), c.modes.events != 0 || c.modes.storage != 0);
      EXPECT_EQ(IsMenuCommandGrayed(s, kCmdInsertCommentedMark), c.commentOff);
      EXPECT_EQ(checked(kCmdRemoteEventsPlus), c.modes.events == 1);
      EXPECT_EQ(checked(kCmdRemoteEventsMinus), c.modes.events == 2);
      EXPECT_EQ(checked(kCmdRemoteStorage1), c.modes.storage == 1);
      EXPECT_EQ(checked(kCmdRemoteStorage0), c.modes.storage == 2);
    };
    // The menu as another state left it.
    for (ui::UINT id : {kCmdInsertMark, kCmdInsertCommentedMark}) EnableMenuCommand(s, id, true);
    for (ui::UINT id = kCmdRemoteEventsPlus; id <= kCmdRemoteStorage0; ++id) CheckMenuCommand(s, id, true);
    setOptions(false, false);
    ASSERT_NO_FATAL_FAILURE(recordInto("RUN1.KVR"));
    HandleFileFull(s, 0);
    EXPECT_TRUE(IsMenuCommandGrayed(s, kCmdStop));
    expectMenus();
    for (ui::UINT id : {kCmdInsertMark, kCmdInsertCommentedMark}) EnableMenuCommand(s, id, true);
    EXPECT_TRUE(DispatchRecordingCommand(s, kCmdClose));
    expectMenus();
    std::filesystem::remove(path("RUN1.KVR"));
    test::TakePostedCommands();
  }
}

// A file the user chose to append to that cannot be appended to is refused with its message and
// is no longer the data file: the next Record asks for a file and the file stays as it was. At
// start-up the same file ends the start.
TEST_F(OpenRig, AFileThatCannotBeAppendedToIsNeverWrittenAnew) {
  struct Case {
    const char* name;
    std::function<void(DataFileImage&)> change;  // none: not a data file at all
    std::string message;                         // "%s" stands for the file's path
  };
  const std::vector<Case> cases = {
      {"a channel the instrument does not have", [](DataFileImage& i) { i.records[1].physicalChannel = 12; },
       "Cannot append to a file with channels not supported by hardware."},
      {"a record without a channel", [](DataFileImage& i) { i.records[1].physicalChannel = 0; },
       "Cannot append to a file containing calculated channels."},
      // Made by another program: the new samples would be stored in scan order and the file's
      // older ones read under the wrong records once it is closed.
      {"records not in the order the channels are scanned",
       [](DataFileImage& i) { std::swap(i.records[0], i.records[1]); },
       "Cannot append to a file with channels not supported by hardware."},
      {"a channel recorded twice", [](DataFileImage& i) { i.records[1] = i.records[0]; },
       "Cannot append to a file with channels not supported by hardware."},
      {"16-bit data", [](DataFileImage& i) { i.header.fileFlags |= kFile16BitData; },
       "File %s specifies unsupported 16-bit data."},
      {"not a data file", nullptr, "File %s has an invalid header."},
      // Recorded at a rate this instrument does not run (its line carries 1800 samples/s, from
      // 0.0293 samples/s): appended at the bounded rate, the file's older samples would be told
      // at that rate once it is closed.
      {"a rate above the instrument's maximum", [](DataFileImage& i) { i.header.sampleInterval = 2 / 4000.0; },
       "Sample rate exceeds 1800 (maximum sample rate)."},
      {"a rate just above the instrument's maximum", [](DataFileImage& i) { i.header.sampleInterval = 2 / 1801.0; },
       "Sample rate exceeds 1800 (maximum sample rate)."},
      {"a rate below the instrument's minimum", [](DataFileImage& i) { i.header.sampleInterval = 2 / 0.01; },
       "Sample rate is below .0292978 (minimum sample rate)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = path("RUN3.KVR");
    if (!c.change) {
      std::ofstream(file) << "old";
    } else {
      RecordingEnvironment env = quietEnvironment();
      DataFileImage image = BuildFileHeader(s);
      c.change(image);
      RecordingFile recording;
      ASSERT_EQ(recording.create(file, image, RecordedAnnotations(s), env), 0);
      std::ofstream(file, std::ios::binary | std::ios::app) << std::string(400, '\x10');
      ASSERT_EQ(recording.close(image, RecordedAnnotations(s), env), 0);
    }
    const std::string before = fileText("RUN3.KVR");
    EXPECT_TRUE(openAndAppend(file));
    std::string message = c.message;
    if (const auto at = message.find("%s"); at != std::string::npos) message.replace(at, 2, file);
    EXPECT_EQ(rig.rig.newTexts(), (std::vector<std::string>{kAppendQuestion, message}));
    EXPECT_EQ(chosenName(), "");
    EXPECT_EQ(s.recording.state, 0);

    const std::size_t dialogs = host.fileDialogs().size();
    host.answerFileDialog("");
    EXPECT_TRUE(DispatchRecordingCommand(s, kCmdRecord));
    EXPECT_EQ(host.fileDialogs().size(), dialogs + 1) << "Record asks for a file";
    EXPECT_EQ(fileText("RUN3.KVR"), before) << "the file stays as it was";

    // The same file named for append at start-up ends the start with the same message.
    EXPECT_EQ(ReopenAtStartup(s, file), -1);
    EXPECT_EQ(rig.rig.newTexts(), std::vector<std::string>{message});
    EXPECT_EQ(fileText("RUN3.KVR"), before);
    EXPECT_FALSE(s.recording.file);
  }
}

// A file is appended to only at the rate its samples were stored at: once closed, its header's
// seconds per scan hold for its older samples and for those the instrument is set to add. A file
// recorded over another line, or with another maximum sample rate, at a rate within the bounds
// but off the divisors the instrument takes now, is refused (it would be appended at the nearest
// rate and the closed header would give its older samples that one too); a file at a rate the
// instrument runs is appended at that rate. On each family's divisor grid, by Open and at
// start-up.
TEST_F(OpenRig, AnAppendedFileKeepsTheIntervalItsSamplesWereStoredAt) {
  struct Link {
    std::uint8_t letter;
    int baud;
    bool ethernet;
    std::uint16_t maximumRateDivisor;  // the Maximum Sample Rate setting (burst families)
    double maximumRate;                // samples/s the line carries (the other families)
  };
  struct Case {
    const char* name;
    Link link;
    double recordedRate;                  // 2 channels in all, as the file's samples were stored
    std::uint16_t recordedDivisor;
    bool appended;
  };
  constexpr double k91x = 14400, kT0 = 14745600;
  const std::vector<Case> cases = {
      // Over the serial line the 91x family's burst divisor starts at 8: 14400/17 samples/s
      // (burst 1, divisor 17 over Ethernet) lies between the 900 and 800 it runs.
      {"91x at 38400 baud, a file of its Ethernet link", {'G', 38400, false, 1, 0}, k91x / 17, 17, false},
      {"91x at 38400 baud, a rate the line runs", {'G', 38400, false, 1, 0}, k91x / 24, 3, true},
      // The T0 family's Maximum Sample Rate divisor 3: burst 1 x divisor 7 is out of reach.
      {"T0 over Ethernet, a file of a higher maximum rate", {':', 0, true, 3, 0}, kT0 / 7, 7, false},
      {"T0 over Ethernet, a rate the maximum rate runs", {':', 0, true, 3, 0}, kT0 / 12, 4, true},
      // A plain line's rates are its 480 samples/s over whole divisors: 960/7 of a file recorded
      // at 19200 baud lies between 160 and 120.
      {"plain line at 9600 baud, a file of 19200 baud", {'-', 9600, false, 1, 480}, 960.0 / 7, 7, false},
      {"plain line at 9600 baud, a rate it runs", {'-', 9600, false, 1, 480}, 960.0 / 8, 4, true},
  };
  const std::string file = path("RUN5.KVR");
  const auto intervalOnDisk = [&] {
    plat::File f = plat::File::Open(file, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                    plat::FileDisposition::OpenExisting);
    const std::optional<DataFileImage> image = f ? ReadHeaderImage(f) : std::nullopt;
    return image ? image->header.sampleInterval : -1.0;
  };
  const auto refusals = [](const std::vector<std::string>& texts) {
    return std::count_if(texts.begin(), texts.end(), [](const std::string& text) { return text.rfind("Sample rate", 0) == 0; });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.device.letters = ClassifyDeviceLetter(c.link.letter);
    s.configuredLetter = c.link.letter;
    s.device.baudRate = c.link.baud;
    s.device.isEthernet = c.link.ethernet;
    s.settings.sampleRateDivisor = c.link.maximumRateDivisor;
    s.settings.maximumAggregateRate = c.link.maximumRate;
    s.header.sampleInterval = 0.001;
    s.header.rateDivisor = 1;
    DataFileImage image = BuildFileHeader(s);
    image.header.sampleInterval = 2 / c.recordedRate;
    image.header.rateDivisor = c.recordedDivisor;
    {
      RecordingEnvironment env = quietEnvironment();
      RecordingFile recording;
      ASSERT_EQ(recording.create(file, image, RecordedAnnotations(s), env), 0);
      std::ofstream(file, std::ios::binary | std::ios::app) << std::string(400, '\x10');
      ASSERT_EQ(recording.close(image, RecordedAnnotations(s), env), 0);
    }
    const double stored = image.header.sampleInterval;
    rig.rig.newTexts();

    // The file named at start-up: appended to, the acquisition takes its header's rate as the
    // set-up does (quietly), and the file is closed again.
    const bool appended = ReopenAtStartup(s, file) == 0;
    EXPECT_EQ(appended, c.appended);
    EXPECT_EQ(refusals(rig.rig.newTexts()), appended ? 0 : 1);
    if (appended) {
      s.recording.state = 1;
      TakeReferenceSetup(s, ReferenceSetup{image, std::vector<std::string>(2)});
      SetUpSampleRate(s, s.mainWindow, AggregateRate(s), true);
      EXPECT_NEAR(s.header.sampleInterval, stored, stored * 1e-12) << "the new samples' time";
      EXPECT_EQ(CloseRecording(s), CloseResult::closed);
    }
    EXPECT_NEAR(intervalOnDisk(), stored, stored * 1e-12) << "the older samples' time";

    // Open refuses the same file with the same message and leaves it as it was.
    if (!appended) {
      EXPECT_TRUE(openAndAppend(file));
      EXPECT_EQ(refusals(rig.rig.newTexts()), 1);
      EXPECT_EQ(s.recording.state, 0);
      EXPECT_NEAR(intervalOnDisk(), stored, stored * 1e-12);
    }
    s.recording.file.reset();
    s.recording.state = 0;
    s.recording.appendMode = false;
    std::filesystem::remove(file);
    test::TakePostedCommands();
  }
}

// A file appended to keeps the header it has: its samples are read where they were stored, before
// and after the append. A range copy of a file with inputs above 16 keeps its source's large
// header with only low inputs left (the header this program would give those channels is the
// small one); a file of this program has the header its channels get.
TEST_F(OpenRig, AnAppendedFilesSamplesStayWhereTheyWereStored) {
  const std::string file = path("RUN6.KVR");
  for (unsigned records : {kSmallHeaderRecords, kLargeHeaderMinRecords}) {
    SCOPED_TRACE(records);
    std::vector<std::uint16_t> samples(200);
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = static_cast<std::uint16_t>(1000 + k);
    {
      RecordingEnvironment env = quietEnvironment();
      DataFileImage image = BuildFileHeader(s);
      image.records.resize(records);
      image.header.channelCount = 2;
      RecordingFile recording;
      ASSERT_EQ(recording.create(file, image, RecordedAnnotations(s), env), 0);
      std::ofstream(file, std::ios::binary | std::ios::app)
          .write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
      ASSERT_EQ(recording.close(image, RecordedAnnotations(s), env), 0);
    }
    const auto samplesOnDisk = [&] {
      plat::File f = plat::File::Open(file, plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                      plat::FileDisposition::OpenExisting);
      const std::optional<DataFileImage> image = f ? ReadHeaderImage(f) : std::nullopt;
      if (!image) return std::vector<std::uint16_t>{};
      std::vector<std::uint16_t> read(image->header.dataBytes / 2);
      if (!ReadAt(f, image->headerSize(), read.data(), read.size() * 2)) return std::vector<std::uint16_t>{};
      return read;
    };
    ASSERT_EQ(samplesOnDisk(), samples);
    EXPECT_TRUE(openAndAppend(file));
    // No disk writer here: the appended file is closed again at once, with nothing added.
    EXPECT_EQ(samplesOnDisk(), samples) << ::testing::PrintToString(rig.rig.newTexts());
    s.recording.file.reset();
    s.recording.state = 0;
    std::filesystem::remove(file);
    test::TakePostedCommands();
  }
}

// The File Size dialog of an append counts the file the user goes on with: a recording time is
// time at the rate the file was recorded with (the rate chosen since gives way to it), so the
// 100 KB offered are 106.7 s (shown rounded up) of a file of 480 samples/s in all, not the 25.6 s of the 2000 the
// acquisition runs at now. Its Cancel appends nothing and leaves the file as it is: a Record after
// it asks for a file and never writes the recording anew.
TEST_F(OpenRig, AnAppendsSizeIsCountedAtTheFilesRateAndItsCancelKeepsTheFile) {
  const std::string file = path("RUN4.KVR");
  s.header.sampleInterval = 2 / 480.0;  // 2 channels: 480 samples/s in all, a rate the instrument runs
  ASSERT_NO_FATAL_FAILURE(writeDataFile("RUN4.KVR"));
  s.header.sampleInterval = 0.001;  // another rate chosen since: 2000 samples/s
  const std::string before = fileText("RUN4.KVR");
  s.recording.fileChosen = false;
  host.answerFileDialog(file);
  host.answerBox(ui::IDYES);
  host.scriptDialog(Script("FILESIZEBOX", {Expect(kFileSizeEdit, "100"), Expect(kFileSizeTimeEdit, "0:01:47"), "Cancel"}));
  rig.rig.newTexts();
  EXPECT_NO_THROW(DispatchRecordingCommand(s, kCmdOpen)) << "the time of 100 KB at the file's rate";
  EXPECT_EQ(rig.rig.newTexts(), std::vector<std::string>{kAppendQuestion});
  EXPECT_EQ(chosenName(), "") << "Cancel leaves no file to record into";

  const std::size_t dialogs = host.fileDialogs().size();
  host.answerFileDialog("");
  EXPECT_TRUE(DispatchRecordingCommand(s, kCmdRecord));
  EXPECT_EQ(host.fileDialogs().size(), dialogs + 1) << "Record asks for a file";
  EXPECT_EQ(s.recording.state, 0);
  EXPECT_TRUE(fileText("RUN4.KVR") == before) << "the recording is as it was";
}

// Freeze: after the review the file is appended to with the room it had left; a file with no
// room left, or one that cannot be opened again (another program holds it, or it is gone), is
// no longer the data file: the name moves on to the next number (with the message of the open).
TEST_F(OpenRig, FreezeAppendsWithTheRoomLeftOrMovesOnToTheNextName) {
  constexpr std::uint32_t kRoom = 60 * 1024;
  struct Case {
    const char* name;
    std::uint32_t samples;  // bytes recorded before Freeze
    std::function<void(const std::string&, std::optional<plat::File>&)> review;
    std::vector<std::string> boxes;
    bool reopened;
  };
  const std::string file = path("RUN1.KVR");
  const std::string notReady = "Recording ended with \"Not ready\". Correct error, then select OK.";
  const std::vector<Case> cases = {
      {"room left", 4000, [](const std::string&, std::optional<plat::File>&) {}, {notReady}, true},
      {"no room left", kRoom, [](const std::string&, std::optional<plat::File>&) {}, {}, false},
      {"held by another program", 4000,
       [](const std::string& p, std::optional<plat::File>& held) {
         held = plat::File::Open(p, plat::FileAccess::ReadWrite, plat::FileShare::None,
                                 plat::FileDisposition::OpenExisting);
       },
       {"Sharing violation on " + file + ". Exit playback during open for append."}, false},
      {"gone", 4000, [](const std::string& p, std::optional<plat::File>&) { std::filesystem::remove(p); },
       {"Could not open " + file + ", DOS error code = 2."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    SetFileSize(s, 100 * 1024);
    ASSERT_NO_FATAL_FAILURE(recordInto("RUN1.KVR"));
    RecordingState& r = s.recording;
    r.headerSize = BuildFileHeader(s).headerSize();
    r.fileLimit = r.headerSize + kRoom;
    std::ofstream(file, std::ios::binary | std::ios::app) << std::string(c.samples, '\x10');
    rig.rig.newTexts();
    std::optional<plat::File> held;
    FreezeRecording(s, [&](const std::string& p) {
      c.review(p, held);
      return true;
    });
    EXPECT_EQ(rig.rig.newTexts(), c.boxes);
    if (c.reopened) {
      EXPECT_EQ(r.fileLimit, r.headerSize + kRoom) << "the reopened file may grow only to its limit";
      EXPECT_EQ(s.fileSizeBytes, kRoom - c.samples);
      // The room left was the frozen file's own: the next file, here the automatic one after a
      // full file, has the size the user chose.
      r.dataFileName = path("RUN2.KVR");
      r.nextFilePending = true;
      EXPECT_TRUE(DispatchRecordingCommand(s, kCmdOpen));
      EXPECT_EQ(test::TakePostedCommands(), std::vector<ui::UINT>{kCmdRecord});
      EXPECT_EQ(s.fileSizeBytes, 100u * 1024) << "the next file gets the chosen size";
      EXPECT_EQ(s.fileSizeKB, 100u);
    } else {
      EXPECT_EQ(r.dataFileName, path("RUN2.KVR"));
      EXPECT_FALSE(r.fileChosen) << "Record asks for a file";
    }
    EXPECT_EQ(r.state, 0) << "no disk writer here";
  }
}

// An annotation the user types in this program while the playback program reviews a frozen file
// is kept through the file's reopening, which gives the file's annotations back to the channels
// (the playback program may have changed those): the channel typed for keeps the text typed, the
// other one the file's.
TEST_F(OpenRig, AnAnnotationTypedWhileAFrozenFileIsReviewedIsKept) {
  const auto annotation = [](const std::string& text) {
    ChannelAnnotation a{};
    std::copy(text.begin(), text.end(), a.begin());
    return a;
  };
  s.parameterFile.annotations.assign(16, ChannelAnnotation{});
  s.parameterFile.annotations[0] = annotation("inlet");
  s.parameterFile.annotations[1] = annotation("outlet");
  ASSERT_NO_FATAL_FAILURE(recordInto("RUN1.KVR"));
  RecordingState& r = s.recording;
  r.headerSize = BuildFileHeader(s).headerSize();
  r.fileLimit = r.headerSize + 60 * 1024;
  std::ofstream(path("RUN1.KVR"), std::ios::binary | std::ios::app) << std::string(4000, '\x10');
  FreezeRecording(s, [&](const std::string&) {
    s.parameterFile.annotations[0] = annotation("inlet, valve open");
    return true;
  });
  EXPECT_EQ(std::string(s.parameterFile.annotations[0].data()), "inlet, valve open") << "typed during the review";
  EXPECT_EQ(std::string(s.parameterFile.annotations[1].data()), "outlet") << "the file's";
  s.parameterFile.annotations.clear();
}

// An annotation the user typed to its full length is what every file that carries it keeps. The
// roads that give a file's annotations back to the channels (an append by Open, the start-up on
// a finished file or on a recording that was cut off, a reference file's set-up) each leave the
// channel the whole text, and the file closed after them, or the next one recorded, holds it.
TEST_F(OpenRig, AFullLengthAnnotationIsKeptOnEveryRoadThatTakesAFilesAnnotations) {
  const std::string full = "Inlet pressure, bar abs. (gauge)";  // the dialog's 32 characters
  const std::string shorter = "Outlet";
  ASSERT_EQ(full.size(), kAnnotationEntryBytes);
  const std::string file = path("RUN7.KVR");
  s.header.sampleInterval = 2 / 480.0;  // a rate the instrument runs: the reference is taken
  const auto typed = [&] {
    s.parameterFile.annotations.assign(16, ChannelAnnotation{});
    StoreAnnotation(s.parameterFile.annotations[0], full);
    StoreAnnotation(s.parameterFile.annotations[1], shorter);
  };
  const auto annotationsIn = [&](const std::string& name) { return test::ReadDataFileBytes(fileText(name)).annotations; };
  const auto channelsTable = [&] {
    return std::vector<std::string>{ShownAnnotation(s.parameterFile.annotations[0]),
                                    ShownAnnotation(s.parameterFile.annotations[1])};
  };
  const std::vector<std::string> expected = {full, shorter};
  struct Road {
    const char* name;
    bool finished;  // the file was closed before (else it was cut off while recording)
    std::function<void()> take;
  };
  const std::vector<Road> roads = {
      {"appended by Open", true, [&] { EXPECT_TRUE(openAndAppend(file)); }},
      {"the start-up on a finished file", true,
       [&] {
         ASSERT_EQ(ReopenAtStartup(s, file), 0) << ::testing::PrintToString(rig.rig.newTexts());
         s.recording.state = 1;
         EXPECT_EQ(CloseRecording(s), CloseResult::closed);
       }},
      {"the start-up on a recording cut off", false,
       [&] {
         host.answerBox(ui::IDYES);  // the file system was checked after the crash
         ASSERT_EQ(ReopenAtStartup(s, file), 0) << ::testing::PrintToString(rig.rig.newTexts());
         s.recording.state = 1;
         EXPECT_EQ(CloseRecording(s), CloseResult::closed);
       }},
      {"a reference file", true,
       [&] {
         const std::optional<ReferenceSetup> setup = ReadReferenceSetup(s, s.mainWindow, file);
         ASSERT_TRUE(setup) << ::testing::PrintToString(rig.rig.newTexts());
         TakeReferenceSetup(s, *setup);
         ASSERT_NO_FATAL_FAILURE(writeDataFile("RUN8.KVR"));
         EXPECT_EQ(annotationsIn("RUN8.KVR"), expected) << "the next recording";
       }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    typed();
    if (road.finished) {
      ASSERT_NO_FATAL_FAILURE(writeDataFile("RUN7.KVR"));
      ASSERT_EQ(annotationsIn("RUN7.KVR"), expected) << "the file as recorded";
    } else {
      ASSERT_NO_FATAL_FAILURE(recordInto("RUN7.KVR"));
      std::ofstream(file, std::ios::binary | std::ios::app) << std::string(400, '\x10');
      s.recording.file.reset();  // the program was killed: the trailer was never written
      s.recording.state = 0;
    }
    s.parameterFile.annotations.assign(16, ChannelAnnotation{});  // a later start knows nothing
    rig.rig.newTexts();
    road.take();
    EXPECT_EQ(channelsTable(), expected) << "the channels' annotations";
    if (std::string(road.name) != "a reference file") { EXPECT_EQ(annotationsIn("RUN7.KVR"), expected) << "the file"; }
    s.recording.file.reset();
    s.recording.state = 0;
    s.recording.appendMode = false;
    std::filesystem::remove_all(dir.path());
    std::filesystem::create_directories(dir.path());
    test::TakePostedCommands();
  }
  s.parameterFile.annotations.clear();
}

// A calibration the playback program saves into a frozen file while it is reviewed goes on into
// the recording: the header the close writes holds it. A channel the user calibrated in this
// program meanwhile keeps that calibration instead.
TEST_F(OpenRig, ACalibrationSavedIntoAFrozenFileGoesOnUnlessOneWasTypedHere) {
  const auto calibration = [](double slope, double intercept, const char* tag, float scale) {
    ChannelRecord r{};
    r.displayScale = scale;
    r.calSlope = slope;
    r.calIntercept = intercept;
    std::memcpy(r.unitTag, tag, std::strlen(tag));
    return r;
  };
  const auto sameCalibration = [](const ChannelRecord& a, const ChannelRecord& b) {
    return std::memcmp(&a, &b, kCalibrationBytesInRecord) == 0;
  };
  ASSERT_NO_FATAL_FAILURE(recordInto("RUN1.KVR"));
  ASSERT_GE(s.scanOrder.size(), 2u);
  RecordingState& r = s.recording;
  r.headerSize = BuildFileHeader(s).headerSize();
  r.fileLimit = r.headerSize + 60 * 1024;
  std::ofstream(path("RUN1.KVR"), std::ios::binary | std::ios::app) << std::string(4000, '\x10');
  const ChannelRecord saved0 = calibration(0.5, -1.0, "bar", 2.0f), saved1 = calibration(0.25, 0, "psi", 1.0f);
  const ChannelRecord typed1 = calibration(2.0, 3.0, "mV", 0.5f);
  const unsigned first = s.scanOrder[0], second = s.scanOrder[1];
  FreezeRecording(s, [&](const std::string& frozen) {
    // The playback program saves both records' calibration; here the second channel is calibrated.
    std::fstream f(frozen, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(kChannelTableOffset);
    f.write(reinterpret_cast<const char*>(&saved0), kCalibrationBytesInRecord);
    f.seekp(kChannelTableOffset + CHANNEL_RECORD_BYTES);
    f.write(reinterpret_cast<const char*>(&saved1), kCalibrationBytesInRecord);
    std::memcpy(&s.channels[second], &typed1, kCalibrationBytesInRecord);
    return true;
  });
  EXPECT_TRUE(sameCalibration(s.channels[first], saved0)) << "the file's, as the playback program saved it";
  EXPECT_TRUE(sameCalibration(s.channels[second], typed1)) << "typed here during the review";
  const DataFileImage written = BuildFileHeader(s);
  EXPECT_TRUE(sameCalibration(written.records[0], saved0)) << "what the close writes";
  EXPECT_TRUE(sameCalibration(written.records[1], typed1));
}

}  // namespace
}  // namespace kx::acq
