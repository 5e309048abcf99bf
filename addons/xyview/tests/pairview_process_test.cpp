// PAIRVIEW as a real process beside a running acquisition: the acquisition program records from
// the simulated instrument and starts PAIRVIEW as its add-on; PAIRVIEW attaches through the
// instance's driver library, takes one frame (Go in one-shot mode), exports it (Save Data), and
// ends when the acquisition program withdraws its header (KivrelExit), writing its settings.
// The exported trail must be a run of consecutive scans of the recording, for the chosen pair.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <signal.h>

#include "acquisition/ids/command_ids.h"
#include "acquisition/tests/support/data_file_reader.h"
#include "acquisition/tests/support/running_acquisition.h"
#include "acquisition/tests/support/started_window.h"
#include "addons/xyview/tests/support/fake_driver.h"
#include "addons/xyview/xy_app.h"
#include "addons/xyview/xy_document.h"
#include "platform/folders.h"
#include "platform/ini_file.h"
#include "ui/window/window.h"

namespace kx::xy {
namespace {

using acq::test::kLong;
using acq::test::ReadText;
using acq::test::RunningAcquisition;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value texts of one channel record of a data file, as the viewer prints them.
struct RecordFormat {
  double slope = 0, intercept = 0;
  std::string text(std::int16_t raw) const {
    char format[16], out[64];
    std::snprintf(format, sizeof format, "%%-.%df", DecimalPlaces(slope));
    std::snprintf(out, sizeof out, format, (raw / 4) * slope + intercept);
    return out;
  }
};

RecordFormat FormatOfRecord(const std::string& bytes, unsigned record) {
  RecordFormat f;
  std::memcpy(&f.slope, bytes.data() + 110 + 36 * record + 8, 8);
  std::memcpy(&f.intercept, bytes.data() + 110 + 36 * record + 16, 8);
  return f;
}

class PairviewProcess : public ::testing::Test {
 protected:
  // The acquisition program recording, with PAIRVIEW as its first add-on, in one-shot mode and
  // with a trail of 48 scans.
  void startRecording(int slot) {
    acq.emplace(slot, work.path());
    ASSERT_TRUE(acq->ready());
    ASSERT_TRUE(plat::WritePrivateProfileString("Tools", "F1", (acq::test::BuildFolder() + "PAIRVIEW").c_str(), kDriverListFile));
    section = "Setting-D" + acq->libraryName();
    ASSERT_TRUE(plat::WritePrivateProfileString(section.c_str(), "Loop", "0", kProfileFile));
    ASSERT_TRUE(plat::WritePrivateProfileString(section.c_str(), "XYDepth", "48", kProfileFile));
    ASSERT_NO_FATAL_FAILURE(acq->start());
    acq->command(acq::kCmdRecord);
    ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return acq->storing(); }));
    acq->waitWraps(1);
  }

  kxtest::TempFolder work;
  // The profile files (the add-on list, the viewer's settings) in a folder of this test, for
  // the programs it starts too; the export's name for the viewer's file dialog.
  const test::ScopedEnvironment config{"KX_CONFIG_DIR", work / "config"};
  const test::ScopedEnvironment answers{"KX_UI_FILE_ANSWERS", work / "trail.txt"};
  std::optional<RunningAcquisition> acq;
  const std::string trail = work / "trail.txt";
  std::string section;
};

TEST_F(PairviewProcess, AttachesToTheRecordingExportsThePairAndEndsWithTheAcquisition) {
  ASSERT_NO_FATAL_FAILURE(startRecording(17));
  acq->command(acq::kCmdFirstAddOn + 1);  // the add-on: PAIRVIEW -D<library> -N<title> -I<channel>
  ui::HWND viewer = 0;
  acq::test::StartedWindow started{[&] { return acq->pid(); }, kFrameClass};
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (viewer = started.find()) != 0; }))
      << acq->boxes();
  ASSERT_TRUE(ui::PostMessage(viewer, ui::WM_COMMAND, ID_GO, 0));
  ASSERT_TRUE(ui::PostMessage(viewer, ui::WM_COMMAND, ID_SAVE_DATA, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return Lines(ReadText(trail)).size() == 49; }))
      << ReadText(trail) << acq->boxes();
  acq->command(acq::kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq->recording(); }));
  acq->close();
  acq->exit();  // the header is withdrawn: KivrelExit ends the viewer, which writes its settings
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    return !ui::IsWindow(viewer) && plat::GetPrivateProfileInt(section.c_str(), "WYSIWYG", -1, kProfileFile) == 0;
  }));
  EXPECT_EQ(plat::GetPrivateProfileInt(section.c_str(), "XYDepth", 0, kProfileFile), 48);
  EXPECT_EQ(acq->boxes(), "FILEDIALOG||\n") << "the viewer showed no message, only the export's file dialog";

  // The pair: physical inputs 1 and 2 (the default XChannel 0 and YChannel 1).
  const std::string bytes = ReadText(acq->dataFile());
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(acq->dataFile());
  ASSERT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
  int ix = -1, iy = -1;
  for (unsigned i = 0; i < f.physicalChannels.size(); ++i) {
    if ((f.physicalChannels[i] & 0x1F) == 1 && ix < 0) ix = static_cast<int>(i);
    if ((f.physicalChannels[i] & 0x1F) == 2 && iy < 0) iy = static_cast<int>(i);
  }
  ASSERT_GE(ix, 0);
  ASSERT_GE(iy, 0);
  const RecordFormat fx = FormatOfRecord(bytes, static_cast<unsigned>(ix));
  const RecordFormat fy = FormatOfRecord(bytes, static_cast<unsigned>(iy));
  std::vector<std::string> recorded;
  for (const auto& scan : f.scans) recorded.push_back(fx.text(scan[static_cast<std::size_t>(ix)]) + "," + fy.text(scan[static_cast<std::size_t>(iy)]));

  const std::vector<std::string> rows = Lines(ReadText(trail));
  std::vector<std::string> exported;
  for (std::size_t k = 1; k < rows.size(); ++k) {
    const std::string prefix = std::to_string(k - 1) + ",";
    ASSERT_EQ(rows[k].rfind(prefix, 0), 0u) << rows[k];
    exported.push_back(rows[k].substr(prefix.size()));
  }
  EXPECT_NE(exported.front(), exported.back()) << "the ramps move";
  const auto run = std::search(recorded.begin(), recorded.end(), exported.begin(), exported.end());
  EXPECT_NE(run, recorded.end()) << "the trail is 48 consecutive recorded scans of the pair:\n" << ReadText(trail);
}

// PAIRVIEW killed while the acquisition records, then started again from the same add-on
// command: the new viewer attaches to the running instance without a message, takes a frame
// and exports it, and the acquisition records on and ends as before.
TEST_F(PairviewProcess, AViewerKilledWhileTheAcquisitionRecordsStartsAgainAndWorks) {
  ASSERT_NO_FATAL_FAILURE(startRecording(18));
  // The viewer, told apart from any other child of the program by its window.
  const auto viewerProcess = [&]() -> std::int32_t {
    for (const std::int32_t child : acq::test::ChildProcessIds(acq->pid()))
      if (ui::FindProcessWindow(child, kFrameClass, "")) return child;
    return 0;
  };
  acq->command(acq::kCmdFirstAddOn + 1);
  std::int32_t first = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return (first = viewerProcess()) != 0; })) << acq->boxes();
  ASSERT_TRUE(ui::PostMessage(ui::FindProcessWindow(first, kFrameClass, ""), ui::WM_COMMAND, ID_GO, 0));
  auto killed = plat::ProcessRefFromPid(first);
  ASSERT_TRUE(killed);
  ASSERT_EQ(::kill(first, SIGKILL), 0);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !plat::IsProcessAlive(*killed); }));

  acq->command(acq::kCmdFirstAddOn + 1);
  std::int32_t second = 0;
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] {
    second = viewerProcess();
    return second != 0 && second != first;
  })) << acq->boxes();
  const ui::HWND viewer = ui::FindProcessWindow(second, kFrameClass, "");
  ASSERT_TRUE(ui::PostMessage(viewer, ui::WM_COMMAND, ID_GO, 0));
  ASSERT_TRUE(ui::PostMessage(viewer, ui::WM_COMMAND, ID_SAVE_DATA, 0));
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return Lines(ReadText(trail)).size() == 49; }))
      << ReadText(trail) << acq->boxes();
  const std::vector<std::string> rows = Lines(ReadText(trail));
  EXPECT_NE(rows[1].substr(rows[1].find(',')), rows.back().substr(rows.back().find(','))) << "the ramps move";
  acq->waitWraps(1);  // the recording goes on
  acq->command(acq::kCmdStop);
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !acq->recording(); }));
  acq->close();
  acq->exit();
  ASSERT_TRUE(kx::testing::WaitUntil(kLong, [&] { return !ui::IsWindow(viewer); })) << "the new viewer ends with the acquisition";
  EXPECT_EQ(acq->boxes(), "FILEDIALOG||\n") << "no message at the new start, only the export's file dialog";
  const acq::test::ReadDataFile f = acq::test::ReadDataFileAt(acq->dataFile());
  EXPECT_TRUE(f.sound()) << ::testing::PrintToString(f.problems);
}

}  // namespace
}  // namespace kx::xy
