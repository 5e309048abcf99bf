// Close of an open recording without processes: a comment entered while the file was open but
// not storing goes into that file (it is not kept for the next one), and a side file that another
// program holds without sharing deletion is named to the user while Close goes on; the recording
// is whole either way.
#include <gtest/gtest.h>

#include <filesystem>

#include "acquisition/ids/command_ids.h"
#include "acquisition/recording/recording_commands.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/status_rig.h"
#include "acquisition/tests/support/storing_file.h"
#include "common/control_block.h"
#include "platform/file.h"

namespace kx::acq {
namespace {

using test::StoringFile;
using test::WorkFolder;

// Insert Commented Mark while the open file does not store, then Close: the comment is in the
// closed file, on a mark at its last scan when it has one, and no comment waits afterwards; also
// when the producer kept its segment open after the Stop and the scan went on filling the ring.
TEST(RecordingClose, ACommentEnteredWhileStoppedGoesIntoTheClosedFile) {
  struct Case {
    const char* name;
    unsigned scans;
    bool segmentLeftOpen;
  };
  for (const Case& c : {Case{"scans recorded", 10, false}, Case{"no scan recorded", 0, false},
                        Case{"the ring moved on after the Stop", 10, true}}) {
    SCOPED_TRACE(c.name);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_close_comment_"), c.scans);
    ASSERT_TRUE(file.created);
    atomicControlFlags(rig.cb()).store(0);  // stopped: the file stays open
    if (c.segmentLeftOpen) {
      rig.cb().segmentOpen = 1;
      rig.cb().fileCapacityScans = 1u << 20;
      rig.cb().ringSamples = 4096;
      rig.cb().scanChannels = 2;
      atomicWrapCount(rig.cb()).store(3);
    }
    s.recording.slotComments.push_back("c1");
    ASSERT_TRUE(DispatchRecordingCommand(s, kCmdInsertCommentedMark));
    ASSERT_TRUE(s.recording.commentPending) << "the comment waits for the next Record";

    ASSERT_EQ(CloseRecording(s), CloseResult::closed) << ::testing::PrintToString(rig.rig.texts());
    EXPECT_FALSE(s.recording.commentPending) << "not kept for the next file";
    const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_EQ(f.pool, std::string("c1\0", 3));
    if (c.scans == 0) {
      EXPECT_TRUE(f.marks.empty());
      continue;
    }
    ASSERT_EQ(f.marks.size(), 1u);
    EXPECT_EQ(f.marks[0].scan, c.scans - 1);
    EXPECT_EQ(f.marks[0].comment, "c1");
  }
}

// Another program holds one side file open without sharing deletion: Close finishes the file,
// removes the other side files and names the one left to the user.
TEST(RecordingClose, ASideFileHeldByAnotherProgramIsNamedAndTheRecordingIsWhole) {
  for (const char* held : {"KVE", "KVN", "KVU"}) {
    SCOPED_TRACE(held);
    test::StatusRig rig;
    ASSERT_TRUE(rig.created);
    ProgramState& s = rig.s;
    StoringFile file(rig, WorkFolder("kx_close_held_"), 10);
    ASSERT_TRUE(file.created);
    atomicControlFlags(rig.cb()).store(0);
    plat::File holder = plat::File::Open(file.path(held), plat::FileAccess::Read, plat::FileShare::ReadWrite,
                                         plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(holder);

    ASSERT_EQ(CloseRecording(s), CloseResult::closed);
    const std::vector<std::string> texts = rig.rig.texts();
    EXPECT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    EXPECT_NE(::testing::PrintToString(texts).find("Cannot delete " + file.path(held)), std::string::npos)
        << ::testing::PrintToString(texts);
    for (const char* side : {"KVE", "KVN", "KVU"}) {
      EXPECT_EQ(std::filesystem::exists(file.path(side)), std::string(side) == held) << side;
    }
    const test::ReadDataFile f = test::ReadDataFileAt(file.path("KVR"));
    ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
    EXPECT_FALSE(f.unfinished());
    EXPECT_EQ(f.scans.size(), 10u);
  }
}

}  // namespace
}  // namespace kx::acq
