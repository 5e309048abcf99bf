// Save As in the memory-card edition's window: the range of a card recording is copied as an
// ordinary data file of the playback program (the event-marker word left out), which the
// standard edition opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "playback/file/data_file_open.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/command_ids.h"
#include "playback/window/commands.h"
#include "playback/window/view_calls.h"

namespace kx::pb::card::test {
namespace {

namespace fs = std::filesystem;

class CardSaveAs : public CardWindowRig {};

TEST_F(CardSaveAs, ARangeOfACardRecordingBecomesAnOrdinaryDataFile) {
  CardRecording complete;
  complete.writePosition = 400;
  Write(complete);
  {
    std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
    parameters.seekp(935);
    parameters.put('\x02');  // "2": a data file of the range
  }
  Open();
  ASSERT_TRUE(p().fileOpen);
  p().file.view.markerSample = 0;
  GoToSyncPosition(p(), window, 10);
  ASSERT_EQ(CursorScan(p()), 10);
  host.answerFileDialog(fs::absolute("COPY.KVR").string());
  EXPECT_EQ(DoMenuCommand(p(), window, kCmdSaveAs), 0);
  EXPECT_TRUE(host.boxes().empty()) << LastBox();
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.title, "Save As");

  OpenFileState copy;
  ASSERT_EQ(OpenFileLayer(copy, "COPY.KVR"), 0) << LastBox();
  EXPECT_TRUE(copy.newHeader);
  EXPECT_EQ(copy.N, kN - 1) << "the event-marker word is left out";
  EXPECT_EQ(copy.totalScans(), 11u) << "scans 0 to 10";
  CloseFileLayer(copy);
  EXPECT_EQ(p().file.accessMode, kModeSharedRead);
}

}  // namespace
}  // namespace kx::pb::card::test
