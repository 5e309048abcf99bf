// The strips' grid and user annotations on screen: whichever road set the Grids and User
// Annotation options (stored in the file, or chosen after it was opened) and whatever was done
// next (another screen format, a scroll), every grid dot and annotation pixel those options call
// for is on screen under the traces, and none that they do not call for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/data_file_header.h"
#include "playback/display/grid_tiles.h"
#include "playback/display/raster_modes.h"
#include "playback/window/edit/annotation_commands.h"
#include "playback/window/program/command_ids.h"
#include "playback/window/program/commands.h"
#include "playback/window/program/view_calls.h"
#include "playback/window/tests/support/window_rig.h"
#include "ui/draw/draw_dc.h"
#include "ui/window/controls.h"
#include "ui/window/window.h"

namespace kx::pb::test {
namespace {

constexpr std::uint8_t kGridsStored = kDisplayGrids;
constexpr std::uint8_t kAnnotationsStored = kDisplayUserAnnotation;

class StripGrid : public WindowRig {
 protected:
  // A file long enough to scroll, with an annotation for each channel and the options stored.
  void StartWith(std::uint8_t displayOptions2) {
    WriteParameterFile();
    Fixture f = StepFixture(6000);
    f.annotations = {"Left tank", "Right tank"};
    f.displayOptions2 = displayOptions2;
    WriteFixture("GRID.KVR", f);
    ASSERT_NE(Start({"GRID.KVR"}), 0u);
  }

  // Compares the waveform area with the tile the present options call for, built afresh and laid
  // at the first visible column's place in the 400-column period. A pixel the tile draws must not
  // show the background (a trace may pass over it); a pixel the tile leaves clear must not show
  // the grid colour. Returns the number of pixels the tile draws.
  int ExpectTheTileUnderTheTraces(const std::string& when) {
    SCOPED_TRACE(when);
    const PlaybackDisplay& d = p().display;
    const DisplayLayout& l = d.layout;
    int w = 0, h = 0;
    const std::vector<std::uint32_t> shown = ClientPixels(window, w, h);
    EXPECT_GT(l.H, 1);
    EXPECT_GT(l.V, 0);
    if (l.H <= 1 || l.V <= 0 || w < l.readoutWidth + l.V || h < l.H) return 0;

    const ui::Surface tile = BuildStripTile(d.strips, l.H, d.grid, StripAnnotations(p()), p().statusFont);
    ui::Surface reference = ui::Surface::colour(w, l.H);
    ui::DC dc(reference);
    dc.fillRect({0, 0, w, l.H}, ui::Brush::solid(IndexColour(d.modes.background)));
    const std::int64_t first = d.rings.columnAt(d.rings.ringLeft);
    const int phase = static_cast<int>(((first % kGridTilePeriod) + kGridTilePeriod) % kGridTilePeriod);
    DrawGridTiles(dc, tile, phase, l.readoutWidth, l.V, ui::SRCCOPY, IndexColour(d.modes.grid),
                  IndexColour(d.modes.background));
    const std::uint32_t background = reference.pixel(0, 0);
    // The grid colour as the window shows it.
    dc.fillRect({0, 0, 1, 1}, ui::Brush::solid(IndexColour(d.modes.grid)));
    const std::uint32_t grid = reference.pixel(0, 0);

    int drawn = 0, lost = 0, stray = 0;
    std::string firstLost, firstStray;
    // The strips' rows; the last row of the area is the status line's edge.
    for (int y = 0; y < l.H - 1; ++y) {
      for (int x = l.readoutWidth; x < l.readoutWidth + l.V; ++x) {
        const std::uint32_t want = reference.pixel(x, y);
        const std::uint32_t got = shown[static_cast<std::size_t>(y * w + x)];
        if (want != background) {
          ++drawn;
          if (got == background && lost++ == 0) firstLost = std::to_string(x) + "," + std::to_string(y);
        } else if (got == grid && stray++ == 0) {
          firstStray = std::to_string(x) + "," + std::to_string(y);
        }
      }
    }
    EXPECT_EQ(lost, 0) << "grid or annotation pixels wiped, first at " << firstLost << " of " << drawn;
    EXPECT_EQ(stray, 0) << "grid-coloured pixels the options do not call for, first at " << firstStray;
    return drawn;
  }
};

TEST_F(StripGrid, TheGridAndAnnotationsTheOptionsCallForAreOnScreenAfterEveryRoad) {
  struct Road {
    const char* what;
    std::uint8_t stored;              // display options 2 as stored in the file
    std::vector<ui::UINT> commands;   // chosen after the file was opened
    bool grid, annotations;           // what the options then call for
  };
  const Road roads[] = {
      {"grid and annotations stored", kGridsStored | kAnnotationsStored, {}, true, true},
      {"annotations stored without the grid", kAnnotationsStored, {}, false, true},
      {"nothing stored", 0, {}, false, false},
      {"the grid turned on", 0, {kCmdGrids}, true, false},
      {"the annotations turned on", 0, {kCmdShowAnnotations}, false, true},
      {"both turned on", 0, {kCmdGrids, kCmdShowAnnotations}, true, true},
      {"the grid turned off under the annotations", kGridsStored | kAnnotationsStored, {kCmdGrids}, false, true},
      {"the annotations turned off", kGridsStored | kAnnotationsStored, {kCmdShowAnnotations}, true, false},
      {"four strips chosen", kGridsStored | kAnnotationsStored, {kCmdFormat4}, true, true},
      {"two overlapped waveforms chosen", kAnnotationsStored, {kCmdFormat2Overlapped}, false, true},
      {"four strips, then the grid off", kGridsStored | kAnnotationsStored, {kCmdFormat4, kCmdGrids}, false, true},
      {"the next palette under the annotations", kAnnotationsStored, {kCmdNextPalette}, false, true},
      {"the annotations turned on, then the next palette", 0, {kCmdShowAnnotations, kCmdNextPalette}, false, true},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.what);
    ASSERT_NO_FATAL_FAILURE(StartWith(road.stored));
    for (ui::UINT c : road.commands) DoMenuCommand(p(), window, c);
    Pump();
    ASSERT_EQ(p().display.grid.grid, road.grid);
    ASSERT_EQ(p().display.grid.annotations, road.annotations);
    const int drawn = ExpectTheTileUnderTheTraces("as drawn");
    EXPECT_EQ(drawn > 0, road.grid || road.annotations);
    // New columns come in at the side; a page back repaints the first ones again.
    ScrollMainView(p(), window, ui::SB_PAGEDOWN, 0);
    Pump();
    ExpectTheTileUnderTheTraces("a page on");
    ScrollMainView(p(), window, ui::SB_LINEUP, 0);
    Pump();
    ExpectTheTileUnderTheTraces("a column back");
    ui::InvalidateRect(window, nullptr, false);
    Pump();
    ExpectTheTileUnderTheTraces("repainted");
  }
}

}  // namespace
}  // namespace kx::pb::test
