// The playback window run inside the test process with the scripted host: a parameter file and
// data fixtures in the test's own folder, the program's start-up in the creation of its main
// window, the messages pumped until none is left and the display filled.
#pragma once

#include <string>
#include <vector>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/file/tests/support/playback_test_env.h"
#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb::test {

class WindowRig : public PlaybackFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // DIZERARO.BIN with a zero block (and `byte951` at 951) in the working folder.
  // With a window position (words at 980 and 982) for the first placement.
  static void WriteParameterFile(std::uint8_t byte951 = 0x80, std::uint8_t byte782 = 0, std::int16_t x = 0,
                                 std::int16_t y = 0);
  // Two channels: channel 0 at 0 for the first half of the scans and `high` (counts) after it,
  // channel 1 a ramp; one strip per channel, no grid.
  static Fixture StepFixture(int scans = 400, int high = 4000);

  // Runs the program's entry up to its message loop: 0 when the window was made.
  ui::HWND Start(const std::vector<std::string>& arguments, const ProgramEdition& edition = StandardPlaybackEdition());
  // Dispatches every waiting message and lets the display fill.
  void Pump();

  PlaybackProgram& p();
  ui::HWND window = 0;
};

// The window's client pixels.
std::vector<std::uint32_t> ClientPixels(ui::HWND window, int& width, int& height);

}  // namespace kx::pb::test
