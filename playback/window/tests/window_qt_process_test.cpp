// The playback window under the Qt host (offscreen): the program started in this process on a
// fixture with a known step, its window with the menu bar saved as a PNG once the display is
// full, then closed; the program ends with 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/program_entry.h"
#include "playback/window/program_state.h"
#include "ui/qt/qt_host.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "platform/tests/support/child_process.h"

namespace kx::pb::test {
namespace {

TEST(PlaybackWindowQt, ShowsTheRecordingInItsWindow) {
  kxtest::TempFolder work;
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(work.path());
  std::vector<char> block(1024, 0);
  std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), 1024);
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;
  f.displayOptions2 = 0x01;  // grid
  for (int s = 0; s < 2000; ++s) {
    f.samples.push_back(static_cast<std::int16_t>((s % 400 < 200 ? 0 : 4000) * 4));
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  f.cursorScan = 1000;
  WriteFixture("STEP.KVR", f);

  ui::QtHost host;
  const std::string png = work / "playback_window.png";
  bool savedPng = false;
  host.setIdleHook([&](ui::HWND modal) {
    const PlaybackProgram& p = Playback();
    if (modal != 0 || savedPng || !p.fileOpen || p.mainWindow == 0 || p.continuousFill) return;
    savedPng = host.saveWindowPng(p.mainWindow, png);
    Playback().closeQuestion = [](ui::HWND) { return true; };  // no save question offscreen
    ui::PostMessage(p.mainWindow, ui::WM_CLOSE, 0, 0);
  });
  const int code = RunPlaybackProgram({"STEP.KVR"}, ui::SW_SHOWNORMAL);
  host.setIdleHook({});
  ui::ClearStrings();
  // For a look at the picture: KX_KEEP_PNG names a path it is copied to.
  if (const char* keep = std::getenv("KX_KEEP_PNG"); keep && *keep && savedPng)
    std::filesystem::copy_file(png, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::current_path(saved);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(savedPng);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
}  // namespace kx::pb::test
