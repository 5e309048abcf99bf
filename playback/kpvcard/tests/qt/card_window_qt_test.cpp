// KPVCARD's window under the Qt host (offscreen): the program started in this process on a card
// recording the instrument is still writing, its window saved as a PNG once the display is full,
// then closed; the program ends with 0 and the samples are in the picture.
#include <gtest/gtest.h>

#include <utility>

#include "playback/card/tests/support/card_fixture.h"
#include "playback/kpvcard/card_program.h"
#include "playback/window/tests/support/qt_window_shot.h"
#include "ui/window/window.h"

// Last: Qt's keywords would clash with the display's names.
#include <QImage>

namespace kx::pb::card::test {
namespace {

TEST(CardWindowQt, ShowsAGrowingCardRecordingInItsWindow) {
  kx::pb::test::QtWindowShot shot;
  CardFixture f;
  f.channelNumbers = {1, 2, 3, 0x49};
  f.recordingState = 0x40;
  f.dataBytes = 0;
  f.samples = CardSamples(4, 2000);
  f.writePosition = 1500;
  f.strips = 3;
  WriteCardFixture("CARD0001.KVD", f);

  std::uint64_t scans = 0;
  bool sized = false;
  const auto result = shot.Run({"CARD0001.KVD"}, CardProgramEdition(), [&](PlaybackProgram& p) {
    scans = p.file.totalScans();
    // A card header keeps no plot size: the window is made larger, as a person would.
    if (!sized) ui::SetWindowPos(p.mainWindow, 0, 0, 0, 800, 500, ui::SWP_NOZORDER | ui::SWP_NOACTIVATE);
    return std::exchange(sized, true);
  });
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(scans, 1500u) << "up to the write position";
  ASSERT_TRUE(result.saved);
  const QImage image(QString::fromStdString(result.png));
  ASSERT_FALSE(image.isNull());
  // The trace: a drawn pixel in the middle band of most columns of the middle half.
  const QRgb background = image.pixel(image.width() / 2, image.height() / 8);
  int drawn = 0, columns = 0;
  for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x, ++columns) {
    for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
      if (image.pixel(x, y) != background) {
        ++drawn;
        break;
      }
    }
  }
  EXPECT_GT(drawn, columns * 3 / 4);
}

}  // namespace
}  // namespace kx::pb::card::test
