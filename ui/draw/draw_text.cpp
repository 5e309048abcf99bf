// Text output of the device context: aligned, opaque or transparent, tabbed and formatted.
#include <string>
#include <vector>

#include "ui/draw/draw_access.h"

namespace ui {

namespace {

// Measures, places and draws text in the context's font, one char at a time. The output calls end
// in extTextOut, which turns the reference point and alignment into a cell corner and hands the
// run to drawRun for clipped pixel writes. Tabbed and formatted output first split the text into
// pieces, place each one by summed character advances, and set the text alignment they need for
// the duration of the call. Text colour, background mode and alignment are read from the context.
int textWidth(const Font& f, std::string_view s) {
  int w = 0;
  // The cast keeps chars above 0x7F from becoming negative codes where char is signed.
  for (char c : s) w += f.charAdvance(static_cast<std::uint8_t>(c));
  return w;
}

// Offset from the reference point to the cell top, along the text's vertical axis.
int verticalOffset(const TextMetrics& tm, unsigned align) {
  // In GDI the baseline value contains the bottom bit, so it is compared whole and tested first.
  if ((align & TA_BASELINE) == TA_BASELINE) return -tm.tmAscent;
  if (align & TA_BOTTOM) return -tm.tmHeight;
  return 0;
}

// Draws the glyph images of a run with the text colour, and, when opaque, the cells with the
// background colour. (x, y): device point of the cell top-left (upright) or of the cell
// top-right (turned fonts, text running downwards).
void drawRun(DC& dc, const Rect& clip, int x, int y, std::string_view s, bool opaque) {
  const Font& f = dc.font();
  const TextMetrics& tm = f.metrics();
  // Escapement is in tenths of a degree; any value other than 2700 is drawn upright.
  const bool down = f.escapement() == 2700;
  const std::uint32_t ink = dc.deviceValue(dc.getTextColor());
  const std::uint32_t bk = dc.deviceValue(dc.getBkColor());
  Surface& surf = dc.surface();
  auto put = [&](int px, int py, std::uint32_t v) {
    if (clip.contains(px, py)) DrawAccess::writeRow(surf, px, py, 1, &v);
  };
  int pen = 0;
  for (char ch : s) {
    const GlyphImage g = f.glyph(static_cast<std::uint8_t>(ch));
    // The cell is filled before its glyph is drawn, or it would cover the ink.
    if (opaque) {
      for (int a = 0; a < g.advance; ++a)
        for (int b = 0; b < tm.tmHeight; ++b)
          down ? put(x - 1 - b, y + pen + a, bk) : put(x + pen + a, y + b, bk);
    }
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx) {
        if (!g.ink(gx, gy)) continue;
        if (down)
          put(x - g.width + gx, y + pen + g.left + gy, ink);
        else
          put(x + pen + g.left + gx, y + gy, ink);
      }
    pen += g.advance;
  }
}

// Pixel position of each tab stop after `pos` (relative to the tab origin).
int nextTabStop(int pos, const std::vector<int>& stops, int aveWidth) {
  // No stops means one every 8 average widths, and a single stop repeats as an interval: with
  // {40}, position 20 goes to 40 and 40 goes to 80, strictly past the start.
  const int interval = stops.empty() ? 8 * aveWidth : stops.size() == 1 ? stops[0] : 0;
  if (interval > 0) return (pos / interval + 1) * interval;
  // The first larger stop wins, so the list must be ascending. Past its end, multiples of the last
  // stop follow: with {30, 70}, position 70 goes to 140.
  for (int s : stops)
    if (s > pos) return s;
  const int last = stops.back() > 0 ? stops.back() : 8 * aveWidth;
  return (pos / last + 1) * last;
}

}  // namespace

void DC::textOut(int x, int y, std::string_view text) { extTextOut(x, y, 0, nullptr, text); }

void DC::extTextOut(int x, int y, unsigned options, const Rect* rect, std::string_view text) {
  // With TA_UPDATECP the passed x and y are ignored.
  if (textAlign_ & TA_UPDATECP) {
    x = current_.x;
    y = current_.y;
  }
  const TextMetrics& tm = font_->metrics();
  const bool down = font_->escapement() == 2700;
  const int width = textWidth(*font_, text);
  // Centre is compared whole because in GDI its value contains the right bit. Halving rounds
  // towards zero: width 7 gives -3.
  int along = 0;  // offset along the text direction for horizontal alignment
  if ((textAlign_ & TA_CENTER) == TA_CENTER)
    along = -width / 2;
  else if (textAlign_ & TA_RIGHT)
    along = -width;
  const int across = verticalOffset(tm, textAlign_);
  Point d = toDevice(x, y);
  Rect clip = deviceClip();
  ++surface_->counters().texts;
  if (surface_->logging()) surface_->logCall("TextOut " + std::to_string(d.x) + "," + std::to_string(d.y) + " " + std::string(text));
  if (rect) {
    const Point a = toDevice(rect->left, rect->top);
    const Rect dr{a.x, a.y, a.x + rect->width(), a.y + rect->height()};
    if (options & ETO_OPAQUE) {
      ++surface_->counters().fills;
      // The fill uses the clip before ETO_CLIPPED narrows it, does not depend on the background
      // mode, and comes before the text so that the glyphs stay visible.
      const Rect fr = intersectRect(dr, clip);
      for (int ry = fr.top; ry < fr.bottom; ++ry)
        DrawAccess::mixBrushSpan(*this, Brush::solid(bkColour_), ry, fr.left, fr.right, R2_COPYPEN);
    }
    if (options & ETO_CLIPPED) clip = intersectRect(clip, dr);
  }
  // In turned text the cell top faces right, so the vertical offset is subtracted from x: baseline
  // alignment puts the cell's right edge one ascent to the right of the point.
  if (down)
    drawRun(*this, clip, d.x - across, d.y + along, text, bkMode_ == OPAQUE);
  else
    drawRun(*this, clip, d.x + along, d.y + across, text, bkMode_ == OPAQUE);
  if ((textAlign_ & TA_UPDATECP) && !(textAlign_ & (TA_RIGHT | TA_CENTER)))
    current_ = down ? Point{x, y + width} : Point{x + width, y};
}

Size DC::getTextExtent(std::string_view text) const {
  return {textWidth(*font_, text), font_->metrics().tmHeight};
}

Size DC::getTabbedTextExtent(std::string_view text, const std::vector<int>& tabStops) const {
  int pos = 0;
  std::size_t start = 0;
  // The pass at i == text.size() acts as a closing separator, so the last piece is measured too.
  // With chars 10 wide and stops every 40, "A", tab, "B" runs 10, 40, 50.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\t') continue;
    pos += textWidth(*font_, text.substr(start, i - start));
    if (i < text.size()) pos = nextTabStop(pos, tabStops, font_->metrics().tmAveCharWidth);
    start = i + 1;
  }
  return {pos, font_->metrics().tmHeight};
}

Size DC::tabbedTextOut(int x, int y, std::string_view text, const std::vector<int>& tabStops,
                       int tabOrigin) {
  // Each piece is placed by its own left x; with TA_UPDATECP left on, extTextOut would replace
  // that x by the current position.
  const unsigned saved = setTextAlign(textAlign_ & ~TA_UPDATECP & ~(TA_RIGHT | TA_CENTER));
  // pos counts from tabOrigin, so stops stay fixed to it wherever x starts; the returned width
  // takes the start off again.
  int pos = x - tabOrigin;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\t') continue;
    const std::string_view part = text.substr(start, i - start);
    textOut(tabOrigin + pos, y, part);
    pos += textWidth(*font_, part);
    if (i < text.size()) {
      const int next = nextTabStop(pos, tabStops, font_->metrics().tmAveCharWidth);
      if (bkMode_ == OPAQUE)
        fillRect({tabOrigin + pos, y, tabOrigin + next, y + font_->metrics().tmHeight},
                 Brush::solid(bkColour_));
      pos = next;
    }
    start = i + 1;
  }
  setTextAlign(saved);
  return {pos - (x - tabOrigin), font_->metrics().tmHeight};
}

int DC::drawText(std::string_view text, Rect& rect, unsigned format) {
  const TextMetrics& tm = font_->metrics();
  // Prefix characters: "&x" underlines x, "&&" is one "&".
  std::string plain;
  // Index into plain, not text, because the '&' marks are dropped. The last prefix wins: "a&b&c"
  // gives "abc" and 2. A lone '&' at the end is kept.
  int prefixAt = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!(format & DT_NOPREFIX) && text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&') prefixAt = int(plain.size());
    }
    plain += text[i];
  }
  if (format & DT_EXPANDTABS) {
    std::string expanded;
    for (char c : plain) {
      if (c != '\t') {
        expanded += c;
        continue;
      }
      // Tabs are measured from the start of the current line; when there is no line break yet,
      // rfind gives npos and adding 1 wraps to 0.
      const int w = textWidth(*font_, expanded.substr(expanded.rfind('\n') + 1));
      const int next = nextTabStop(w, {}, tm.tmAveCharWidth);
      while (textWidth(*font_, expanded.substr(expanded.rfind('\n') + 1)) < next) expanded += ' ';
    }
    plain = expanded;
  }
  // Split into lines: at line breaks, and at blanks where a word would pass the right edge.
  struct Line { std::size_t start, length; };
  std::vector<Line> lines;
  const int maxWidth = rect.width();
  std::size_t i = 0;
  // The <= lets empty text, or text ending in a line break, still yield a final empty line.
  while (i <= plain.size()) {
    std::size_t end = (format & DT_SINGLELINE) ? plain.size() : plain.find('\n', i);
    if (end == std::string::npos) end = plain.size();
    std::size_t lineEnd = end;
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
      std::size_t lastBreak = std::string::npos;
      for (std::size_t k = i; k < end; ++k) {
        if (plain[k] == ' ') lastBreak = k;
        // With chars 10 wide and maxWidth 45, "aa bbb" passes the edge at its fifth char and
        // breaks at the blank at 2. A word with no blank before it on the line is left whole, and
        // blanks themselves never cause a wrap.
        if (textWidth(*font_, std::string_view(plain).substr(i, k + 1 - i)) > maxWidth &&
            lastBreak != std::string::npos && plain[k] != ' ') {
          lineEnd = lastBreak;
          break;
        }
      }
    }
    std::size_t len = lineEnd - i;
    if (len > 0 && plain[i + len - 1] == '\r') --len;
    lines.push_back({i, len});
    if (lineEnd == plain.size()) break;
    i = lineEnd + 1;
    if (lineEnd < end) {
      while (i < end && plain[i] == ' ') ++i;  // blanks at a wrap are dropped
    }
    if (i > plain.size()) break;
  }
  const int height = int(lines.size()) * tm.tmHeight;
  // Only measures: it returns before any context state changes. The incoming width has already
  // decided the wrapping; right and bottom are then set to fit the lines.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, textWidth(*font_, std::string_view(plain).substr(l.start, l.length)));
    rect.right = rect.left + widest;
    rect.bottom = rect.top + height;
    return height;
  }
  int y = rect.top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect.top + (rect.height() - tm.tmHeight) / 2;
    else if (format & DT_BOTTOM) y = rect.bottom - tm.tmHeight;
  }
  // The clip and alignment changes below last only until restoreState. Top-left alignment is
  // required because x and y are worked out as cell corners.
  const State saved = saveState();
  if (!(format & DT_NOCLIP)) intersectClipRect(rect);
  setTextAlign(TA_TOP | TA_LEFT);
  for (const Line& l : lines) {
    const std::string_view s = std::string_view(plain).substr(l.start, l.length);
    const int w = textWidth(*font_, s);
    int x = rect.left;
    if (format & DT_CENTER) x = rect.left + (rect.width() - w) / 2;
    else if (format & DT_RIGHT) x = rect.right - w;
    textOut(x, y, s);
    // Only the line holding the prefixed char is underlined, and -1 matches none. The mark is one
    // pixel high, starting after the widths of the chars before it.
    if (prefixAt >= int(l.start) && prefixAt < int(l.start + l.length)) {
      const int ux = x + textWidth(*font_, s.substr(0, std::size_t(prefixAt) - l.start));
      const int uw = font_->charAdvance(static_cast<std::uint8_t>(plain[std::size_t(prefixAt)]));
      fillRect({ux, y + tm.tmAscent + 1, ux + uw, y + tm.tmAscent + 2}, Brush::solid(textColour_));
    }
    y += tm.tmHeight;
  }
  restoreState(saved);
  return height;
}

}  // namespace ui
