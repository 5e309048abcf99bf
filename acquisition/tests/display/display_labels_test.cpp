// The label columns: dividers at the strips' edges in the grid/text colour, limit texts only
// with Limit Display and only in strips at least four text lines high, margins cleared.
#include "acquisition/display/label_columns.h"

#include <gtest/gtest.h>

#include "ui/draw/font.h"

namespace kx::acq {
namespace {

// Draws the label columns and status lines of a small two-strip window and looks for ink in chosen
// rows. LabelRig measures a fixed-pitch font, derives layout, strips and colours from it and fills
// the surface with a marker colour, so a test can tell untouched pixels from drawn ones. Each draw
// works on the same surface, so results of an earlier draw remain wherever a later one does not
// paint.
struct LabelRig {
  explicit LabelRig(int plotHeight) : surface(ui::Surface::colour(400, plotHeight + 60)) {
    ui::LogFont lf;
    lf.lfHeight = -13;
    lf.lfPitchAndFamily = ui::FIXED_PITCH;
    lf.lfFaceName = "Courier New";
    font = ui::createFont(lf);
    const ui::TextMetrics& tm = font->metrics();
    // The layout takes three text lines off the window height, so adding them here makes its
    // plotHeight equal the argument. The surface has only 60 spare rows, which is enough while a
    // text line is at most 20 high.
    st.layout = LayoutPlotArea(400, plotHeight + 3 * tm.tmHeight, tm.tmAveCharWidth, tm.tmHeight, tm.tmMaxCharWidth, 1);
    DataFileHeader h{};
    StoreScreenFormat(h, 2);  // two strips
    st.waveforms = SetChannelsPerScreen(h, st.layout.plotHeight, tm.tmHeight);
    st.colours = DeriveDrawingColours(ApplyPaletteColours(BuiltInPalettes(), 0, false), false, false);
    surface.clear(0x123456);
    for (int k = 0; k < 2; ++k) {
      labels[static_cast<std::size_t>(k)].channelText = "1  ";
      labels[static_cast<std::size_t>(k)].enabled = true;
      labels[static_cast<std::size_t>(k)].unitTag = "Volt";
    }
  }
  // Pixels of the left label column in window rows [y0, y1) that are not the background.
  int inkInRows(int y0, int y1) const {
    const std::uint32_t bg = ui::xrgbFromColorRef(DisplayColourTable()[static_cast<std::size_t>(st.colours.palette.background)]);
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < st.layout.labelWidth; ++x) n += surface.pixel(x, y) != bg;
    return n;
  }
  void draw(const LabelOptions& o) {
    ui::DC dc(surface);
    DrawLabelColumns(dc, st, font, labels, o);
  }

  ui::Surface surface;
  std::shared_ptr<const ui::Font> font;
  DisplaySettings st;
  std::array<WaveformLabel, kMaxWaveforms> labels{};
};

TEST(DisplayLabels, DividersAndLimitTexts) {
  LabelRig rig(301);
  const PlotLayout& l = rig.st.layout;
  const Strip& first = rig.st.waveforms.strip[0];
  rig.draw({false, false});
  const std::uint32_t text = ui::xrgbFromColorRef(DisplayColourTable()[static_cast<std::size_t>(rig.st.colours.palette.text)]);
  for (int x = 0; x < l.labelWidth; ++x) {
    EXPECT_EQ(rig.surface.pixel(x, l.plotTop + first.bottom), text) << x;
    // With 301 rows the strips are 1-150 and 151-300, so the last plot row is the second strip's
    // lower edge.
    EXPECT_EQ(rig.surface.pixel(x, l.plotTop + l.plotHeight - 1), text) << x;
  }
  EXPECT_EQ(rig.surface.pixel(l.labelWidth + 5, l.plotTop + 5), 0x123456u);  // the plot is not touched
  const int limitRows = l.plotTop + first.top;
  EXPECT_EQ(rig.inkInRows(limitRows, limitRows + l.charHeight), 0);  // no limits
  EXPECT_GT(rig.inkInRows(l.plotTop + first.middle + 1, l.plotTop + first.middle + 1 + l.charHeight), 0);  // the label
  rig.draw({true, true});
  EXPECT_GT(rig.inkInRows(limitRows, limitRows + l.charHeight), 0);
  const int bottomRows = l.plotTop + first.bottom + 1 - l.charHeight;
  // Stops one row short of the strip's bottom, because the divider there would count as ink even
  // without a limit text.
  EXPECT_GT(rig.inkInRows(bottomRows, bottomRows + l.charHeight - 1), 0);
}

TEST(DisplayLabels, LowStripsShowNoLimits) {
  LabelRig probe(301);
  const int lines = probe.st.layout.charHeight;
  // The layout gives each strip (plotHeight - 1) / 2 = 3 x lines + 1 rows: under four text lines,
  // yet high enough that no strip is dropped. The probe is needed only to learn the font's line
  // height.
  LabelRig rig(2 * (3 * lines + 1) + 1);  // strips three text lines high
  ASSERT_LT(rig.st.waveforms.stripHeight / lines, 4);
  ASSERT_EQ(rig.st.waveforms.strips, 2);
  rig.draw({true, true});
  const Strip& first = rig.st.waveforms.strip[0];
  const int limitRows = rig.st.layout.plotTop + first.top;
  // Text standing directly above the middle would begin about half a line below the top, so only
  // the rows before that are checked.
  EXPECT_EQ(rig.inkInRows(limitRows + 1, limitRows + lines / 2), 0);
}

TEST(DisplayLabels, StatusLinesNeedChannels) {
  LabelRig rig(301);
  const PlotLayout& l = rig.st.layout;
  const auto ink = [&](int x0, int y0) {
    int n = 0;
    for (int y = y0; y < y0 + l.charHeight; ++y)
      for (int x = x0; x < x0 + 7 * l.charWidth; ++x) n += rig.surface.pixel(x, y) != 0x123456u;
    return n;
  };
  ui::DC dc(rig.surface);
  // DrawStatusLines is given no font, unlike DrawLabelColumns, so it has to be selected into the
  // DC first.
  dc.selectFont(rig.font);
  DrawStatusLines(dc, rig.st, {600, 2, 0, 1, false});
  // Must come before the second call, since the surface is not cleared in between. With a count of
  // 0 not even the background of this field is painted.
  EXPECT_EQ(ink(10 * l.charWidth, l.charHeight), 0);
  DrawStatusLines(dc, rig.st, {600, 2, 2, 1, false});
  EXPECT_GT(ink(10 * l.charWidth, l.charHeight), 0);                 // total rate
  EXPECT_GT(ink(10 * l.charWidth, l.plotTop + l.plotHeight), 0);     // per channel
  EXPECT_GT(ink(20 * l.charWidth, l.plotTop + l.plotHeight), 0);     // time per division
}

}  // namespace
}  // namespace kx::acq
