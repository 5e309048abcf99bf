// The header writer's pieces: the display state packed into the header image, and the cut
// position of a file name's extension.
#include "playback/save/header_writer.h"

#include <gtest/gtest.h>

namespace kx::pb::test {
namespace {

// Checks the header writer at two points: where a file name is cut to lose its extension, and
// which header words closing a viewed file packs from a SavedView. The second test closes the same
// state twice, so the later checks also show which bits survive a repeated close. In the first, a
// dot in a folder name does not count: C:\DATA.V2\RUN1 is cut at 15, its full length.
TEST(HeaderWriter, StripFileExtensionCutsAtTheLastDotOfTheName) {
  struct Case {
    const char* name;
    std::size_t cut;
  };
  const Case cases[] = {{"RUN1.KVR", 4}, {"C:\\DATA.V2\\RUN1", 15}, {"C:\\DATA.V2\\RUN1.KVR", 15},
                        {"a/b.c/run", 9}, {"run.tar.KVR", 7},       {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(StripFileExtension(std::string(c.name).size(), c.name), c.cut) << c.name;
}

TEST(HeaderWriter, TheDisplayStateIsPackedIntoTheImage) {
  OpenFileState state;
  state.setField<std::uint16_t>(100, 0x4002);  // packed, with bit 1 kept
  state.setField<std::uint16_t>(102, 0x1234);
  SavedView view;
  view.compression = 8;
  view.expansion = 3;
  view.cursorScan = 77;
  view.halfWidth = 100;
  view.leftLimit = -150;
  view.rightLimit = 150;
  view.scrollLockOn = true;
  view.liveDisplayMode = 2;
  view.xyPane = 5;
  view.activeLimit = 2;
  view.spectrum.magnitudeReadout = true;
  view.spectrum.windowType = 4;
  view.spectrum.shown = true;
  view.spectrum.windowed = true;
  view.spectrum.compression = 6;
  view.spectrum.smoothingIndex = 2;
  view.spectrum.scrollBin = 20;
  CloseViewedFile(state, &view, true);
  // The view also has compression 8, so an expansion of 3 takes precedence in this field.
  EXPECT_EQ(state.field<std::int32_t>(44), -3) << "an expansion is stored negated";
  EXPECT_EQ(state.field<std::uint32_t>(48), 77u);
  // With a half width of 100 the limits -150 and 150 are clamped to -100 and 99, the right one
  // ending one short of the half width.
  EXPECT_EQ(state.field<std::int16_t>(60), -100);
  EXPECT_EQ(state.field<std::int16_t>(62), 99);
  EXPECT_EQ(state.image[64] & kDisplayScrollLockArrows, kDisplayScrollLockArrows);
  EXPECT_EQ(state.field<std::uint16_t>(100), 0x4002 | 0x0800 | 0x8000) << "magnitude readout";
  EXPECT_EQ(state.field<std::uint16_t>(102), 0xC000 | 0x2000 | 20) << "Blackman, windowed, from bin 20";
  EXPECT_EQ(state.field<std::uint16_t>(104), 0x0020 | 8) << "smoothing 2, compression 6";
  // The pane sits in the low bits and the active limit from bit 6: 5 + 128 = 133.
  EXPECT_EQ(state.field<std::uint16_t>(108), 5 | (2 << 6));

  // Without a lower pane no spectrum is kept; the window type and the readout kind are.
  view.xyPane = 0;
  view.spectrum.magnitudeReadout = false;
  // Presets bits on both sides of the split, so that clearing the whole word or leaving it alone
  // would fail.
  state.setField<std::uint16_t>(104, 0x5000 | 0x0028);
  CloseViewedFile(state, &view, true);
  EXPECT_EQ(state.field<std::uint16_t>(100), 0x4002 | 0x0800);
  EXPECT_EQ(state.field<std::uint16_t>(102), 0xC000 | 0x2000 | 20) << "bits 0-13 kept";
  EXPECT_EQ(state.field<std::uint16_t>(104), 0x5000) << "the trigger bits kept, the spectrum's cleared";
  // The active limit is still 2 in the view, but without a pane the whole word is zero.
  EXPECT_EQ(state.field<std::uint16_t>(108), 0);
}

}  // namespace
}  // namespace kx::pb::test
