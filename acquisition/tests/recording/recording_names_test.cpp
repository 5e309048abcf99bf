// Data-file names the program refuses before anything is created: a side file's extension, and a
// path that does not fit the control block's recording path (refused whole, never cut).
#include <gtest/gtest.h>

#include "acquisition/recording/data_file_names.h"
#include "acquisition/recording/recording_session.h"
#include "acquisition/tests/support/program_rig.h"
#include "ui/window/window.h"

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
    if (!c.taken) {
      EXPECT_EQ(rig.texts().back(), "Cannot open " + c.path + ".");
    }
  }
}

// The window's title names the chosen data file after the program's own title, and only while
// the file is chosen: after its close the next name is offered, not shown.
TEST(RecordingNames, TheTitleShowsTheChosenFile) {
  test::MessageRig rig;
  ui::WNDCLASS wc;
  wc.lpszClassName = "RecordingNamesTitle";
  wc.lpfnWndProc = [](ui::HWND w, ui::UINT m, ui::WPARAM wp, ui::LPARAM lp) { return ui::DefWindowProc(w, m, wp, lp); };
  ui::UnregisterClass(wc.lpszClassName);
  ui::RegisterClass(wc);
  ProgramState state;
  state.mainWindow = ui::CreateWindow(wc.lpszClassName, "KX-407 Acquisition COM3", ui::WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0);
  ASSERT_NE(state.mainWindow, 0u);
  state.windowTitle = "KX-407 Acquisition COM3";
  ASSERT_TRUE(ChooseDataFile(state, "/tmp/runs/RUN7.KVR"));
  EXPECT_EQ(ui::GetWindowText(state.mainWindow), "KX-407 Acquisition COM3 - RUN7.KVR");
  AdvanceFileName(state);
  EXPECT_EQ(state.recording.dataFileName, "/tmp/runs/RUN8.KVR") << "offered next";
  EXPECT_EQ(ui::GetWindowText(state.mainWindow), "KX-407 Acquisition COM3");
  ASSERT_TRUE(ChooseDataFile(state, state.recording.dataFileName));
  EXPECT_EQ(ui::GetWindowText(state.mainWindow), "KX-407 Acquisition COM3 - RUN8.KVR");
  ui::DestroyWindow(state.mainWindow);
}

}  // namespace
}  // namespace kx::acq
