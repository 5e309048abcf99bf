// Pages of the continuous hard copy.
#include "playback/print/hard_copy.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "playback/display/waveform_painter.h"
#include "playback/print/hard_copy_text.h"
#include "playback/print/printer_errors.h"
#include "ui/draw/print_job.h"

namespace kx::pb {
namespace {

const ui::Brush& Black() {
  static const ui::Brush b = ui::Brush::solid(ui::RGB(0, 0, 0));
  return b;
}

struct PageState {
  const HardCopyJob& job;
  const HardCopyGeometry& g;
  ui::DC& dc;
  std::shared_ptr<const ui::Font> mainFont, smallFont;
  std::shared_ptr<const ui::Font> underlinedFont;  // the column heads' words; none: the main font
  int L = 0, Ls = 0, cw = 0;
  int unitX = 1, unitY = 1;
  std::int64_t words = 0;  // printed sample words
  std::int64_t group = 0;
  std::int64_t labelled = -1;
  int leftDecimals = 3, rightDecimals = 3;
  // Column words of the previous, current and next scan group (two groups read ahead).
  std::vector<std::pair<int, int>> previous, current, next;
};

std::vector<std::pair<int, int>> ReadGroup(PageState& s, std::int64_t group) {
  std::vector<std::pair<int, int>> words(s.job.channels.size(), {0, 0});
  s.job.extents(group, words);
  return words;
}

// The printed x range of one channel's joined extent in band k: the ends a mark flags go to
// the band's edges (the high end to the right edge for a non-negative scale).
std::pair<int, int> TraceSpan(const PageState& s, const HardCopyChannel& ch, const Extent& e, int k) {
  const int origin = k * s.g.band, last = origin + std::max(s.g.band - 1, 0);
  const bool positive = ch.printScale >= 0;
  int high = HardCopyX(e.hi, ch.printScale, ch.printOffset, origin, s.g.band);
  int low = HardCopyX(e.lo, ch.printScale, ch.printOffset, origin, s.g.band);
  if (s.job.marksShown && (e.hi & 2)) high = positive ? last : origin;
  if (s.job.marksShown && (e.lo & 2)) low = positive ? origin : last;
  return {std::min(low, high), std::max(low, high)};
}

// The time-axis sign just above the first trace row y: a short line in the middle of the trace
// width with a black triangle at each end, both pointing right (the direction of time).
void TimeAxisSign(PageState& s, int y) {
  const int ascent = s.smallFont->metrics().tmAscent;
  const int w = std::max(s.smallFont->metrics().tmAveCharWidth, 2);
  const int h = std::max(ascent / 2, 2);
  const int mid = y - 1 - h / 2;
  if (mid - h / 2 < 0) return;  // no room above the traces
  const int x1 = s.g.leftMargin + s.g.traceWidth * 7 / 16;
  const int x2 = s.g.leftMargin + s.g.traceWidth * 9 / 16;
  ui::DC& dc = s.dc;
  dc.fillRect({x1, mid, x2, mid + 1}, Black());
  const auto saved = dc.saveState();
  dc.selectPen(ui::Pen{});  // solid, one unit, black
  dc.selectBrush(Black());
  for (const int tip : {x1 + w, x2})
    dc.polygon({{tip - w, mid - h / 2}, {tip, mid}, {tip - w, mid + h / 2}});
  dc.restoreState(saved);
}

// The time labels of the current row at y: under the bar heads their top is at y, among the
// trace rows their baseline (so the last label of a page stays above its bottom). The printed-word
// count grows by one scan's words per scan group; the row's sample word lies `compression` times
// as far from the first printed one.
void TimeLabels(PageState& s, int y, unsigned align = ui::TA_TOP | ui::TA_LEFT) {
  const int n = std::max(s.job.layout.channelsPerScan, 1);
  const std::int64_t elapsed = s.words * std::max<std::int64_t>(s.job.compression, 1);
  const std::int64_t scan = (s.job.startWord + elapsed) / n;
  const std::int64_t fromStart = s.job.scansAfterStart ? s.job.scansAfterStart(scan) : scan;
  s.dc.selectFont(s.smallFont);
  const unsigned saved = s.dc.setTextAlign(align);
  if (s.job.layout.leftBar)
    s.dc.textOut(0, y, HardCopyTimeLabel(double(fromStart * n) * s.job.timePerWord, s.leftDecimals, s.job.minutes));
  if (s.job.layout.rightBar)
    s.dc.textOut(s.g.leftMargin + s.g.traceWidth, y,
                 HardCopyTimeLabel(double(elapsed) * s.job.timePerWord, s.rightDecimals, s.job.minutes));
  s.dc.setTextAlign(saved);
}

int Header(PageState& s) {
  const HardCopyJob& j = s.job;
  ui::DC& dc = s.dc;
  dc.selectFont(s.mainFont);
  int y = 0;
  dc.setTextAlign(ui::TA_CENTER);
  dc.textOut(j.layout.pageWidth / 2, y, "KIVREL HARD COPY");
  dc.setTextAlign(ui::TA_LEFT);
  y += 2 * s.L;
  const std::size_t c = std::size_t(std::min(80, j.layout.pageWidth / std::max(s.cw, 1)));
  std::string line = "DATA FILE: " + j.fileName;
  if (line.size() + j.stopTime.size() < c) line += std::string(c - line.size() - j.stopTime.size(), ' ');
  dc.textOut(0, y, line + j.stopTime);
  dc.textOut(0, y += s.L, "COMMENT:");
  dc.textOut(0, y += s.L, j.comment);
  dc.textOut(0, y += s.L, "COMPRESSION: " + std::to_string(j.compression));
  y += 2 * s.L;
  // The column heads: the words underlined, the blanks between them plain.
  int column = 0;
  for (const std::string head : {"Channel", " ", "-Full Scale", "  ", "Baseline", " ", "+Full Scale", " ", "Unit",
                                 "   ", "User Annotation"}) {
    const bool word = head.find_first_not_of(' ') != std::string::npos;
    dc.selectFont(word && s.underlinedFont ? s.underlinedFont : s.mainFont);
    dc.textOut(column * s.cw, y, head);
    column += int(head.size());
  }
  dc.selectFont(s.mainFont);
  for (const HardCopyChannel& ch : j.channels) {
    y += s.L;
    char number[16];
    std::snprintf(number, sizeof number, " %3d    ", ch.number);
    const std::string text = number + ch.bottom + ch.baseline + ch.top + HardCopyUnitField(ch.unit) + " ";
    dc.textOut(0, y, text);
    std::string note = ch.annotation.substr(0, 40);
    note.erase(note.find_last_not_of(' ') + 1);
    dc.textOut(int(text.size()) * s.cw, y, note);
  }
  return y + 2 * s.L;  // one more line of space
}

int BarHeads(PageState& s, int y) {
  ui::DC& dc = s.dc;
  const HardCopyJob& j = s.job;
  dc.selectFont(s.smallFont);
  if (j.layout.leftBar) dc.textOut(0, y, "   TBF  ");
  const int bands = int(j.channels.size());
  dc.setTextAlign(ui::TA_CENTER);
  for (int k = 0; k < bands; ++k)
    dc.textOut(s.g.leftMargin + (k * s.g.band + s.g.band / 2) * s.unitX, y,
               std::to_string(j.channels[std::size_t(bands - 1 - k)].number));
  dc.setTextAlign(ui::TA_LEFT);
  if (j.layout.rightBar) dc.textOut(s.g.leftMargin + s.g.traceWidth, y, "   TBR  ");
  y += s.Ls;
  TimeLabels(s, y);
  return y + s.smallFont->metrics().tmAscent + 1;
}

// Trace rows from y to the page bottom; the y where the page ended.
int Traces(PageState& s, int y, int bottom) {
  const HardCopyJob& j = s.job;
  const int bands = int(j.channels.size());
  const int n = std::max(j.layout.channelsPerScan, 1);
  const int zoom = std::max(j.layout.zoom, 1);
  const int descent = s.smallFont->metrics().tmDescent;
  std::vector<Extent> joined(static_cast<std::size_t>(bands));
  while (y < bottom && s.words < j.totalWords) {
    for (std::size_t c = 0; c < joined.size(); ++c)
      joined[c] = JoinColumnExtent(s.previous[c].second, s.previous[c].first, s.current[c].second,
                                   s.current[c].first, s.next[c].second, s.next[c].first, j.marksShown, false);
    for (int row = 0; row < zoom; ++row) {
      for (int k = 0; k < bands; ++k) {
        const std::size_t c = std::size_t(bands - 1 - k);
        const auto [a, b] = TraceSpan(s, j.channels[c], joined[c], k);
        s.dc.fillRect({a * s.unitX + s.g.leftMargin, y, (b + 1) * s.unitX + s.g.leftMargin, y + 1}, Black());
      }
      if (j.grid) {
        const auto dot = [&](int x) { s.dc.setPixel(s.g.leftMargin + x * s.unitX, y, ui::RGB(0, 0, 0)); };
        for (int k = 0; k <= bands; ++k) {
          if (s.words % 2 == 0) dot(k * s.g.band);
          if (k == bands) break;
          if (s.words % 4 == 0) dot(k * s.g.band + s.g.band / 2);
          if (s.words % 8 == 0 && bands <= 8) {
            dot(k * s.g.band + s.g.band / 4);
            dot(k * s.g.band + s.g.band / 2 + s.g.band / 4);
          }
        }
        if (s.words % s.g.labelInterval == 0)
          for (int x = 0; x < s.g.traceWidth; x += 8 * s.unitX) s.dc.setPixel(s.g.leftMargin + x, y, ui::RGB(0, 0, 0));
      }
      y += s.unitY;
    }
    ++s.group;
    s.previous = std::move(s.current);
    s.current = std::move(s.next);
    s.next = ReadGroup(s, s.group + 1);
    s.words += n;
    if (s.words % s.g.labelInterval == 0 && s.words != s.labelled) {
      s.labelled = s.words;
      TimeLabels(s, y, ui::TA_BASELINE | ui::TA_LEFT);
      if (y + 2 * s.Ls + descent >= bottom) return bottom;
    }
  }
  return y;
}

}  // namespace

int HardCopyX(int v, int printScale, int printOffset, int origin, int band) {
  const std::int64_t product = std::int64_t(printScale) * (std::int64_t(v >> 2) * 2 + printOffset);
  const int x = int(product >> 15) + origin + band / 2;
  return std::clamp(x, origin, origin + std::max(band - 1, 0));
}

int PrintHardCopy(ui::PrinterDC* printer, HardCopyJob job, const std::string& documentName,
                  PrintProgress& progress, int* pages, int* systemError) {
  if (!printer) return kPrintNoPrinter;
  ui::PrintJob& pj = printer->job();
  const ui::PrinterMetrics& m = pj.metrics();
  const auto mainFont = ui::printerRasterFont(m);
  const auto sizes = ui::printerRasterFonts(m);
  const auto smallFont = sizes.empty() ? mainFont : sizes.back();
  // The underlined copy of the main font, unless underlining changes its width.
  std::shared_ptr<const ui::Font> underlinedFont = ui::printerRasterFont(m, true);
  if (underlinedFont->metrics().tmAveCharWidth != mainFont->metrics().tmAveCharWidth) underlinedFont = nullptr;
  const ui::TextMetrics& mt = mainFont->metrics();
  const ui::TextMetrics& st = smallFont->metrics();
  job.layout.pageWidth = m.horzRes;
  job.layout.pageHeight = m.vertRes;
  job.layout.channels = int(job.channels.size());
  job.layout.lineHeight = mt.tmHeight + mt.tmExternalLeading;
  job.layout.smallLineHeight = st.tmHeight + st.tmExternalLeading;
  job.layout.smallCharWidth = st.tmAveCharWidth;
  const HardCopyGeometry g = ComputeHardCopyGeometry(job.layout);
  if (!g.hasChannels || !job.extents) return kPrintOk;  // nothing to print
  for (HardCopyChannel& ch : job.channels) {
    ch.printScale = int(std::lround(g.band * ch.displayScale));
    ch.printOffset = ch.displayOffset;
    if (g.band % 2 == 1 && ch.printScale != 0) ch.printOffset += 16384 / ch.printScale + 1;
  }
  const bool fullPage = m.vertRes == m.physicalHeight;
  if (progress.enableOwner) progress.enableOwner(false);
  if (progress.open) progress.open("Printing");
  const auto cancelled = [&] { return progress.cancelled && progress.cancelled(); };
  pj.SetAbortProc([&] { return !cancelled(); });
  const auto finish = [&](int code) {
    if (progress.enableOwner) progress.enableOwner(true);
    if (progress.close) progress.close();
    return code;
  };
  const int copies = std::max(printer->setup().copies, 1);
  for (int copy = 0; copy < copies; ++copy) {
    if (cancelled()) return finish(kPrintOk);
    if (pj.StartDoc(documentName) <= 0) {
      if (systemError) *systemError = errno;
      return finish(kPrintStartDocFailed);
    }
    if (progress.status) progress.status("Sending bitmap to printer...");
    PageState s{job, g, pj.dc(), mainFont, smallFont, underlinedFont, 0, 0, 0, 1, 1, 0, 0, -1, 3, 3, {}, {}, {}};
    s.L = job.layout.lineHeight;
    s.Ls = job.layout.smallLineHeight;
    s.cw = mt.tmAveCharWidth;
    s.unitX = 1 << std::clamp(job.layout.scaleExpX, 0, 16);
    s.unitY = 1 << std::clamp(job.layout.scaleExpY, 0, 16);
    s.leftDecimals = s.rightDecimals = std::min(job.timeDecimals, 7);
    s.current = ReadGroup(s, 0);
    s.previous = s.current;  // the first group has no earlier neighbour to join to
    s.next = ReadGroup(s, 1);
    int count = 0;
    int code = kPrintOk;
    while (s.words < job.totalWords) {
      const std::int64_t before = s.words;
      if (pj.StartPage() <= 0) {
        code = kPrintNewFrameFailed;
        break;
      }
      int y = count == 0 ? Header(s) : (fullPage ? 0 : s.Ls);
      if (count == 0 || !fullPage) y = BarHeads(s, y);
      if (y + 4 * s.Ls < m.vertRes) TimeAxisSign(s, y);
      if (y + 4 * s.Ls < m.vertRes) Traces(s, y, m.vertRes);
      ++count;
      if (pj.EndPage() <= 0) {
        code = kPrintNewFrameFailed;
        break;
      }
      if (count > 1 && s.words == before) break;  // a page too small for one row: no endless pages
    }
    if (pages) *pages = count;
    if (cancelled()) {
      pj.AbortDoc();  // the printer abandons the page and the document; nothing is reported
      return finish(kPrintOk);
    }
    if (code != kPrintOk) {
      pj.AbortDoc();
      return finish(code);
    }
    if (pj.EndDoc() <= 0) return finish(kPrintEndDocFailed);
  }
  return finish(kPrintOk);
}

}  // namespace kx::pb
