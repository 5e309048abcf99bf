// Character-cell drawing of the Event Markers list (see event_list_drawing.h).
#include "playback/window/view/event_list_drawing.h"

#include <algorithm>
#include <string_view>

namespace kx::pb {

// Lays text out in cells of equal width so that columns line up even in a proportional font. The
// width measured here is what callers pass as `cell` to the two drawing functions, which place
// text at x plus its character index times that width.
int EventListCellWidth(const ui::DC& dc) {
  int cell = std::max(1, dc.getTextMetrics().tmAveCharWidth);
  for (const char c : std::string_view("0123456789*.-:% ")) cell = std::max(cell, dc.getTextExtent(std::string_view(&c, 1)).cx);
  return cell;
}

void DrawEventListLine(ui::DC& dc, int x, int y, const std::string& line, int prefix, int cell) {
  const std::size_t fixed = std::min(line.size(), std::size_t(std::max(prefix, 0)));
  for (std::size_t i = 0; i < fixed; ++i)
    if (line[i] != ' ') dc.textOut(x + int(i) * cell, y, std::string_view(&line[i], 1));
  if (fixed < line.size()) dc.textOut(x + int(fixed) * cell, y, std::string_view(line).substr(fixed));
}

// With a cell of 8, a word starting at index 5 is drawn at x + 40.
void DrawEventListHeading(ui::DC& dc, int x, int y, const std::string& heading, int cell) {
  std::size_t i = 0;
  while (i < heading.size()) {
    if (heading[i] == ' ') {
      ++i;
      continue;
    }
    // The last word has no space after it; find then gives npos, which min cuts to the heading's
    // length.
    const std::size_t end = std::min(heading.find(' ', i), heading.size());
    dc.textOut(x + int(i) * cell, y, std::string_view(heading).substr(i, end - i));
    i = end;
  }
}

}  // namespace kx::pb
