// Data-file names the program refuses before anything is created: a side file's extension, and a
// path that does not fit the control block's recording path (refused whole, never cut).
#include <gtest/gtest.h>

#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/program_rig.h"

namespace kx::acq {
namespace {

TEST(RecordingNames, RefusedNamesAreReportedAndNotTaken) {
  test::MessageRig rig;
  struct Case {
    std::string path;
    bool taken;
  };
  const std::string longFolder = "/tmp/" + std::string(250, 'd') + "/";
  for (const Case& c : {Case{"/tmp/run.KVR", true}, Case{"/tmp/run.kve", false}, Case{"/tmp/run.KVN", false},
                        Case{"/tmp/run.kvu", false}, Case{longFolder + "run.KVR", false},
                        Case{"/tmp/" + std::string(254, 'r'), true}, Case{"", false}}) {
    SCOPED_TRACE(c.path.size());
    ProgramState state;
    const std::size_t boxesBefore = rig.texts().size();
    EXPECT_EQ(ChooseDataFile(state, c.path), c.taken);
    EXPECT_EQ(state.recording.dataFileName, c.taken ? c.path : "");
    ASSERT_EQ(rig.texts().size(), boxesBefore + (c.taken ? 0 : 1));
    if (!c.taken) EXPECT_EQ(rig.texts().back(), "Cannot open " + c.path + ".");
  }
}

}  // namespace
}  // namespace kx::acq
