// The Event Markers list draws its lines in character cells: rows whose fixed parts differ only
// in one column show the other columns on the same pixels, in a font of glyphs of unequal widths
// as in a fixed-pitch one, and the heading's words start at the cells of the columns they name.
#include "playback/window/view/event_list_drawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/draw/font.h"
#include "ui/draw/surface.h"

namespace kx::pb::test {
namespace {

// The pixels of `surface` from x onward in the rows [top, top + height).
std::vector<std::uint32_t> Pixels(const ui::Surface& surface, int x, int top, int height) {
  std::vector<std::uint32_t> out;
  for (int y = top; y < top + height; ++y)
    for (int i = x; i < surface.width(); ++i) out.push_back(surface.pixel(i, y));
  return out;
}

std::shared_ptr<const ui::Font> FontOf(const char* face, std::uint8_t pitch) {
  ui::LogFont lf;
  lf.lfFaceName = face;
  lf.lfPitchAndFamily = pitch;
  return ui::createFont(lf);
}

TEST(EventListDrawing, ColumnsStartOnTheSamePixelsInEveryRow) {
  struct Case {
    const char* font;
    std::uint8_t pitch;
  };
  for (const Case& c : {Case{"Arial", ui::VARIABLE_PITCH}, Case{"Courier", ui::FIXED_PITCH}}) {
    SCOPED_TRACE(c.font);
    ui::Surface surface(700, 60);
    ui::DC dc(surface);
    dc.selectFont(FontOf(c.font, c.pitch));
    const int cell = EventListCellWidth(dc);
    const int height = dc.getTextMetrics().tmHeight;
    // Marks 1 and 11, then 7 and 8 with a stamp or without: only the number's columns differ.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"    1*   50.0000  25.0 09-13-20 12:27:30", "   11*   50.0000  25.0 09-13-20 12:27:30"},
        {"    7    50.0000  25.0 09-13-20 12:27:30 valve", "    8*   50.0000  25.0 09-13-20 12:27:30 valve"},
    };
    for (const auto& [first, second] : rows) {
      dc.fillRect({0, 0, 700, 60}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
      DrawEventListLine(dc, 2, 0, first, 40, cell);
      DrawEventListLine(dc, 2, 30, second, 40, cell);
      EXPECT_EQ(Pixels(surface, 2 + 6 * cell, 0, height), Pixels(surface, 2 + 6 * cell, 30, height)) << first;
      EXPECT_NE(Pixels(surface, 0, 0, height), Pixels(surface, 0, 30, height)) << "the numbers differ";
    }
    // The heading's "TBF" starts at its cell: the same pixels as a line whose column holds it.
    dc.fillRect({0, 0, 700, 60}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
    DrawEventListHeading(dc, 2, 0, "Event #   TBF", cell);
    dc.fillRect({0, 30, 700, 60}, ui::Brush::solid(ui::RGB(0xFF, 0xFF, 0xFF)));
    DrawEventListHeading(dc, 2, 30, "          TBF", cell);
    EXPECT_EQ(Pixels(surface, 2 + 10 * cell, 0, height), Pixels(surface, 2 + 10 * cell, 30, height));
  }
}

}  // namespace
}  // namespace kx::pb::test
