// Save As in the memory-card edition's window: the range of a card recording is copied as an
// ordinary data file of the playback program (the event-marker word left out), which the
// standard edition opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file.h"
#include "playback/file/data_file_open.h"
#include "playback/kpvcard/tests/support/card_window_rig.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"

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

// Save As of a data-file copy ('2') reads a finished recording with writers kept out, so it is refused while another open still writes the file; a recording that is still
// being written (growing, or wrapping round its ring) is copied while its recorder writes on.
TEST_F(CardSaveAs, OnlyAFinishedRecordingKeepsItsWriterOut) {
  struct Case {
    const char* what;
    CardRecording recording;
    char format;
    bool written;
  };
  const std::vector<Case> cases = {
      {"complete, range copy", {.state = 0x00}, '2', false},
      {"wrapping round its ring, range copy", {.state = 0x80, .writePosition = 150}, '2', true},
      {"growing, range copy", {.state = 0x40, .dataBytes = 0, .writePosition = 300}, '2', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.recording);
    {
      std::fstream parameters("DIZERARO.BIN", std::ios::binary | std::ios::in | std::ios::out);
      parameters.seekp(935);
      parameters.put(c.format);
    }
    Open();
    ASSERT_TRUE(p().fileOpen);
    // The recorder's handle: writing, others may read and write.
    plat::File writer = plat::File::Open(p().file.openRecord.fullPath, plat::FileAccess::ReadWrite,
                                         plat::FileShare::ReadWrite, plat::FileDisposition::OpenExisting);
    ASSERT_TRUE(writer);
    p().file.view.markerSample = 0;
    GoToSyncPosition(p(), window, 10);
    fs::remove("COPY.OUT");
    host.answerFileDialog(fs::absolute("COPY.OUT").string());
    const std::size_t boxes = host.boxes().size();
    DoMenuCommand(p(), window, kCmdSaveAs);
    EXPECT_EQ(fs::exists("COPY.OUT"), c.written);
    if (c.written) {
      EXPECT_EQ(host.boxes().size(), boxes) << LastBox();
    } else {
      EXPECT_EQ(LastBox(), "Another process has file " + p().file.openRecord.fullPath + " open for write.");
    }
    EXPECT_EQ(p().file.accessMode, kModeSharedRead);
    writer.close();
    Close();
  }
}

}  // namespace
}  // namespace kx::pb::card::test
