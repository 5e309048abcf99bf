// The in-process playback window for the tests.
#include "playback/window/tests/support/window_rig.h"

#include <cstring>
#include <fstream>

#include "playback/window/program/main_window.h"
#include "playback/window/program/menu_template.h"
#include "playback/window/program/placement.h"
#include "playback/window/program/window_strings.h"
#include "ui/draw/surface.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/string_table.h"
#include "ui/window/window.h"
#include "ui/window/window_surface.h"

namespace kx::pb::test {

// Strings left by an earlier test are cleared before the playback window's own are registered.
void WindowRig::SetUp() {
  PlaybackFileTest::SetUp();
  ui::ClearStrings();
  RegisterPlaybackWindowStrings();
}

// The window goes first, while its program state still exists. Messages left over are then removed
// without being dispatched, so a leftover WM_QUIT cannot end the next test's Pump early.
void WindowRig::TearDown() {
  if (window && ui::IsWindow(window)) ui::DestroyWindow(window);
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
  }
  NewPlayback();
  PlaybackFileTest::TearDown();
}

// The block is 1536 bytes, zero except for the given values. The position words are copied in the
// machine's byte order, x into bytes 980 and 981, y into 982 and 983.
void WindowRig::WriteParameterFile(std::uint8_t byte951, std::uint8_t byte782, std::int16_t x, std::int16_t y) {
  std::vector<char> block(1024 + 32 * 16, 0);
  block[951] = static_cast<char>(byte951);
  block[782] = static_cast<char>(byte782);
  std::memcpy(&block[980], &x, 2);
  std::memcpy(&block[982], &y, 2);
  std::ofstream("DIZERARO.BIN", std::ios::binary).write(block.data(), static_cast<std::streamsize>(block.size()));
}

// Samples alternate channel 0 and channel 1, each value times 4. With the defaults, scans 0 to 199
// hold 0 and 200 to 399 hold 16000, while the ramp runs from -6400 to 6368. To fit 16 bits, high
// may be at most 8191 and scans at most 1224.
Fixture WindowRig::StepFixture(int scans, int high) {
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = 0x01;  // Data Cursor
  for (int s = 0; s < scans; ++s) {
    f.samples.push_back(static_cast<std::int16_t>((s < scans / 2 ? 0 : high) * 4));
    f.samples.push_back(static_cast<std::int16_t>((s * 8 - 1600) * 4));
  }
  return f;
}

PlaybackProgram& WindowRig::p() { return Playback(); }

ui::HWND WindowRig::Start(const std::vector<std::string>& arguments, const ProgramEdition& edition) {
  // A window of an earlier start goes first: left open, it would be found by its title in place
  // of a program's window that a later test looks for.
  if (window && ui::IsWindow(window)) ui::DestroyWindow(window);
  window = 0;
  ui::MSG msg;
  while (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
  }
  // The new state gets its arguments and close answer before the window is created, since start-up
  // happens during creation.
  PlaybackProgram& program = NewPlayback(edition);
  program.arguments = arguments;
  // The rig's windows close without the save question; its own tests set their answers.
  program.closeQuestion = [](ui::HWND) { return true; };
  RegisterPlaybackMenu(edition);
  if (RegisterPlaybackClass() != 0) return 0;
  window = ui::CreateWindow(kPlaybackClass, kPlaybackTitle, ui::WS_OVERLAPPEDWINDOW | ui::WS_CLIPCHILDREN, 0, 0, 800,
                            600, 0, 0);
  // Start-up may destroy the window while it is being created, so a nonzero handle alone does not
  // count as success.
  if (window == 0 || !ui::IsWindow(window)) {
    window = 0;
    return 0;
  }
  ui::ShowWindow(window, ui::SW_SHOWNORMAL);
  PlaceMainWindow(program, window);
  ui::UpdateWindow(window);
  Pump();
  return window;
}

void WindowRig::Pump() {
  ui::MSG msg;
  // Waiting messages go first; only an empty queue lets one WM_USER advance the fill. Both count
  // as turns, so a fill that never finishes still ends the loop.
  for (int turns = 0; turns < 100000; ++turns) {
    if (ui::PeekMessage(&msg, 0, 0, 0, ui::PM_REMOVE)) {
      if (msg.message == ui::WM_QUIT) return;
      ui::TranslateMessage(&msg);
      ui::DispatchMessage(&msg);
      continue;
    }
    // A dispatched message may have destroyed the window, so it is checked again before each fill
    // step.
    if (!Playback().continuousFill || !window || !ui::IsWindow(window)) break;
    ui::SendMessage(window, ui::WM_USER, 0, 0);
  }
  if (window && ui::IsWindow(window)) ui::UpdateWindow(window);
}

// Pixels come row by row, (x, y) at index y * width + x: in an 800 wide window (5, 2) is 1605.
// Without a surface the result is empty and both sizes are 0.
std::vector<std::uint32_t> ClientPixels(ui::HWND window, int& width, int& height) {
  const ui::Surface* s = ui::GetWindowSurface(window, false);
  std::vector<std::uint32_t> out;
  width = height = 0;
  if (!s) return out;
  width = s->width();
  height = s->height();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(s->pixel(x, y));
  return out;
}

}  // namespace kx::pb::test
