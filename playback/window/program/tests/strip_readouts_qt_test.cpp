// The strips' readout column under the Qt host: the same recording shown with Data Display, the
// limit display and Units/Division on, and with them off; the pictures differ in the readout
// column only. KX_KEEP_PNG keeps the picture with the readouts.
#include <gtest/gtest.h>

#include "playback/file/tests/support/fixture_writer.h"
#include "playback/window/program/strip_readouts.h"
#include "playback/window/tests/support/qt_window_shot.h"

// After the program's headers: Qt's keywords would change their "slots".
#include <QImage>

namespace kx::pb::test {
namespace {

// The picture of a two-channel step recording with the given Options bits, and what slot 1's
// column showed.
QImage Shot(std::uint8_t displayOptions, std::uint8_t displayOptions2, std::uint8_t paletteOptions,
            SlotReadoutTexts& shown) {
  QtWindowShot shot;
  Fixture f;
  f.channels = 2;
  f.strips = 2;
  f.plotWidth = 512;
  f.displayOptions = displayOptions;
  f.displayOptions2 = displayOptions2;
  f.paletteOptions = paletteOptions;
  for (int s = 0; s < 2000; ++s) {
    f.samples.push_back(static_cast<std::int16_t>((s % 400 < 200 ? 0 : 4000) * 4));
    f.samples.push_back(static_cast<std::int16_t>(((s % 200) * 40 - 4000) * 4));
  }
  f.cursorScan = 1300;
  WriteFixture("STEP.KVR", f);
  const WindowShot result = shot.Run({"STEP.KVR"}, StandardPlaybackEdition(), [&](PlaybackProgram& p) {
    shown = SlotReadouts(p, 1);
    return true;
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(result.saved);
  return QImage(QString::fromStdString(result.png));
}

TEST(StripReadoutsQt, TheReadoutColumnShowsValuesScalesAndUnits) {
  SlotReadoutTexts on, off;
  // Data Cursor and Data Display; grid, limit display; Units/Division.
  const QImage without = Shot(0x01, 0x01, 0x00, off);
  const QImage with = Shot(0x03, 0x05, 0x80, on);  // the last shot: the one KX_KEEP_PNG keeps
  ASSERT_FALSE(with.isNull());
  ASSERT_EQ(with.size(), without.size());
  // The ramp at scan 1300 stands at 100 x 40 - 4000 counts.
  EXPECT_EQ(on.value, "    0.0000 ");
  EXPECT_EQ(on.top, "    1.0000 ");
  EXPECT_EQ(on.bottom, "   -5.0000 ");
  EXPECT_EQ(on.units, " Volt ");
  EXPECT_TRUE(off.value.empty() && off.top.empty() && off.units.empty());
  EXPECT_EQ(off.label, on.label);

  // Where the pictures differ: only at the left, within the readout column.
  int rightmost = -1, differing = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) {
        rightmost = std::max(rightmost, x);
        ++differing;
      }
  EXPECT_GT(differing, 200) << "the texts are drawn";
  EXPECT_GE(rightmost, 0);
  EXPECT_LT(rightmost, with.width() / 5) << "nothing outside the readout column changes";
}

}  // namespace
}  // namespace kx::pb::test
