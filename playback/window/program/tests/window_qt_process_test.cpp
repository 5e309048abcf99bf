// The playback window under the Qt host (offscreen): the program started in this process on a
// fixture with a known step, its window with the menu bar saved as a PNG once the display is
// full, then closed; the program ends with 0.
#include <gtest/gtest.h>

#include <filesystem>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/display/raster_modes.h"
#include "playback/window/tests/support/qt_window_shot.h"

// After the program's headers: Qt's keywords would change their "slots".
#include <QImage>

namespace kx::pb::test {
namespace {

Fixture StepFixture() {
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
  return f;
}

TEST(PlaybackWindowQt, ShowsTheRecordingInItsWindow) {
  QtWindowShot shot;
  WriteFixture("STEP.KVR", StepFixture());
  const WindowShot result = shot.Run({"STEP.KVR"});
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_TRUE(result.saved);
  EXPECT_GT(std::filesystem::file_size(result.png), 1000u);
}

// Under the status line's label column the two rules of the split grip stay drawn once the
// status text is written over its band.
TEST(PlaybackWindowQt, TheSplitGripShowsItsTwoRulesUnderTheStatusLine) {
  QtWindowShot shot;
  WriteFixture("STEP.KVR", StepFixture());
  DisplayLayout l;
  ui::ColorRef text = 0;
  const WindowShot result = shot.Run({"STEP.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    l = p.display.layout;
    text = IndexColour(p.display.modes.statusText);
    return true;
  });
  ASSERT_TRUE(result.saved);
  const QImage image(QString::fromStdString(result.png));
  ASSERT_TRUE(l.scrollBarShown);
  const int top = image.height() - l.clientHeight;  // the menu bar above the client area
  const QRgb ink = qRgb(ui::GetRValue(text), ui::GetGValue(text), ui::GetBValue(text)) & 0xFFFFFF;
  for (const int row : {l.H + l.textHeight, l.H + l.textHeight + 4}) {
    int inked = 0;
    for (int x = 0; x < l.readoutWidth; ++x) inked += (image.pixel(x, top + row) & 0xFFFFFF) == ink;
    EXPECT_EQ(inked, l.readoutWidth) << "rule at status-line top + " << row - l.H;
  }
}

}  // namespace
}  // namespace kx::pb::test
