// Commented marks while a recording stores: in a remote mode the instrument marks its events and
// a comment waits for the display update, which writes it once the recording stores with no arm
// or comment request pending; without an instrument that answers, every comment entered ends in
// the file when marks follow one another before Close.
#include "acquisition/recording/event_marks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acquisition/ids/command_ids.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/recording/remote_modes.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/status_rig.h"
#include "common/control_block.h"

namespace kx::acq {
namespace {

constexpr std::uint8_t kMarkRequest = ControlFlag::MARK | ControlFlag::COMMENT;

// A recording of the rig's two channels storing into `dir`/RUN1.KVR, with `scans` scans written;
// no disk writer (the program holds its mutex) and waits for the server bounded short.
class StoringFile {
 public:
  StoringFile(test::StatusRig& rig, const std::filesystem::path& dir, unsigned scans) : rig_(rig), dir_(dir) {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ProgramState& s = rig.s;
    for (unsigned c : s.scanOrder) s.channels[c].physicalChannel = static_cast<std::uint8_t>(c + 1);
    RecordingWaits().serverArmMs = 100;
    RecordingEnvironment env;
    env.warn = [](StringId, const std::string&) {};
    env.askYesNo = [](StringId, const std::string&) { return true; };
    env.now = [] { return 1u; };
    s.recording.file = std::make_unique<RecordingFile>();
    created = s.recording.file->create(path("KVR"), BuildFileHeader(s), RecordedAnnotations(s), env) == 0 &&
              ChooseDataFile(s, path("KVR"));
    std::ofstream(path("KVR"), std::ios::binary | std::ios::app) << std::string(scans * 4, '\x10');
    rig.openFile(400);
    rig.cb().fileBytesLeft = 400;
    s.writerMutexHeld = true;
    s.scanStarted = true;
    atomicControlFlags(rig.cb()).store(ControlFlag::RECORDING);
  }
  ~StoringFile() {
    rig_.s.recording.file.reset();
    RecordingWaits() = RecordingTimeouts{};
    std::filesystem::remove_all(dir_);
  }
  std::string path(const char* extension) const { return (dir_ / "RUN1.").string() + extension; }
  std::string sideFile(const char* extension) const {
    std::ifstream in(path(extension), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool created = false;

 private:
  test::StatusRig& rig_;
  std::filesystem::path dir_;
};

std::filesystem::path WorkFolder(const char* name) {
  return std::filesystem::temp_directory_path() / (name + std::to_string(::getpid()));
}

// Insert Commented Mark in each remote mode, and without one: with a mode on no program mark is
// asked for and the comment waits; the display update writes it to .KVN only while the recording
// stores with neither an arm nor a comment request pending. Without a mode the mark is asked for
// with the comment's reference.
TEST(EventMarks, InARemoteModeTheCommentWaitsForTheDisplayUpdate) {
  struct Case {
    const char* name;
    RemoteModes modes;
  };
  const Case cases[] = {{"remote events +", {1, 0}}, {"remote events -", {2, 0}}, {"remote storage 1", {0, 1}},
                        {"remote storage 0", {0, 2}}, {"no remote mode", {0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_remote_"), 10);
    ASSERT_TRUE(file.created);
    StoreRemoteModes(s.header, c.modes);
    s.recording.slotComment = "waits";

    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
    const bool remote = c.modes.events != 0 || c.modes.storage != 0;
    if (!remote) {
      EXPECT_EQ(atomicControlFlags(rig.cb()).load() & kMarkRequest, kMarkRequest) << "a program mark with its comment";
      EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0');
      continue;
    }
    EXPECT_EQ(atomicControlFlags(rig.cb()).load() & kMarkRequest, 0) << "no program mark in a remote mode";
    EXPECT_EQ(file.sideFile("KVN"), "") << "the comment waits";
    for (std::uint8_t pending : {ControlFlag::ARM, ControlFlag::COMMENT}) {
      atomicControlFlags(rig.cb()).store(static_cast<std::uint8_t>(ControlFlag::RECORDING | pending));
      FlushEventComment(s);
      EXPECT_EQ(file.sideFile("KVN"), "") << "not while a request is pending";
    }
    atomicControlFlags(rig.cb()).store(ControlFlag::RECORDING);
    FlushEventComment(s);
    EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0');
    FlushEventComment(s);
    EXPECT_EQ(file.sideFile("KVN"), std::string("waits") + '\0') << "written once";
  }
}

// The instrument does not answer: a commented mark stays asked for, and a plain mark or another
// commented mark that follows writes it first (the mark at the last recorded scan), so that the
// closed file holds every comment entered.
TEST(EventMarks, EveryCommentEnteredWithoutAnInstrumentEndsInTheFile) {
  struct Case {
    const char* name;
    std::vector<const char*> marks;  // nullptr: a plain mark
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      {"a commented mark, then a plain mark", {"comment 1", nullptr}, {"comment 1"}},
      {"two commented marks", {"comment 1", "comment 2"}, {"comment 1", "comment 2"}},
      {"a commented mark, a plain mark, a commented mark", {"comment 1", nullptr, "comment 2"}, {"comment 1", "comment 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_marks_lost_"), 10);
    ASSERT_TRUE(file.created);
    rig.cb().deviceLost = 1;
    for (const char* mark : c.marks) {
      if (mark) {
        s.recording.slotComment = mark;
        ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
      } else {
        ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertMark));
      }
    }
    ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());

    const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    ASSERT_EQ(f.scans.size(), 10u);
    std::vector<std::string> comments;
    for (const test::ReadMark& m : f.marks) {
      if (!m.comment) continue;
      comments.push_back(*m.comment);
      EXPECT_EQ(m.scan, 9u) << "at the last scan recorded";
    }
    EXPECT_EQ(comments, c.comments);
  }
}

}  // namespace
}  // namespace kx::acq
