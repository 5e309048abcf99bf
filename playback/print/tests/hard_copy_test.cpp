// The continuous hard copy: trace positions in a band, time labels, scan groups joined to their
// neighbours and mark-flagged ends on the band edges (from the recorded drawing operations), the
// time-axis sign, every row of the range printed once across the page breaks, copies, and Cancel
// on the first page.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "playback/print/hard_copy.h"
#include "playback/print/hard_copy_text.h"
#include "playback/print/printer_errors.h"

namespace kx::pb {
namespace {

TEST(HardCopyX, ScaledIntoTheBandAndKeptInside) {
  struct Case { int v, scale, offset, origin, band, x; };
  const Case cases[] = {
      {0, 1000, 0, 0, 959, 479},             // the band's middle
      {4000, 32768, 0, 0, 959, 479 + 2000},  // past the right edge: the last column
      {400, 32768, 0, 959, 959, 959 + 479 + 200},
      {-400, 32768, 0, 959, 959, 959 + 479 - 200},
      {-4000, 32768, 0, 959, 959, 959},      // kept at the band's origin
      {400, 16384, 100, 0, 100, 50 + 150},   // clamped to origin + B - 1
      {400, 16384, 100, 0, 1000, 500 + 150}, // (16384 x (200 + 100)) >> 15
      {-3, 32768, 0, 0, 100, 48},            // (-3 >> 2) x 2 = -2: arithmetic shift
  };
  for (const Case& c : cases) {
    const int expected = std::clamp(c.x, c.origin, c.origin + c.band - 1);
    EXPECT_EQ(HardCopyX(c.v, c.scale, c.offset, c.origin, c.band), expected) << c.v << " " << c.scale;
  }
}

TEST(HardCopyTimeLabel, EightCharactersWithFewerDecimalsWhenNeeded) {
  struct Case { double t; int decimals; const char* text; int after; };
  const Case cases[] = {
      {0.5, 3, "   0.500", 3},
      {12.25, 2, "   12.25", 2},
      {123456.5, 3, "123456.5", 1},
      {1234567.0, 3, " 1234567", 0},
      {12345678.0, 3, "12345678", 0},
      {123456789.0, 3, " 1.235E8", 0},  // "%10.3E" without the "+0"
  };
  for (const Case& c : cases) {
    int decimals = c.decimals;
    EXPECT_EQ(HardCopyTimeLabel(c.t, decimals), c.text) << c.t;
    EXPECT_EQ(decimals, c.after) << c.t;
  }
}

TEST(HardCopyTimeLabel, MinutesAndTenthsOfSeconds) {
  struct Case { double t; const char* text; };
  const Case cases[] = {
      {0, "  0:00.0"},
      {125.3, "  2:05.3"},
      {-125.3, " -2:05.3"},
      {-0.01, "  0:00.0"},   // rounds to zero: no sign
      {59.96, "  1:00.0"},   // the seconds carry into the minutes, never "0:60.0"
      {36000, "600:00.0"},
  };
  for (const Case& c : cases) {
    int decimals = 3;
    EXPECT_EQ(HardCopyTimeLabel(c.t, decimals, true), c.text) << c.t;
    EXPECT_EQ(decimals, 3);
  }
}

// Two channels whose extents cover their whole bands: each printed row is one black row across
// the trace width, which no text makes.
HardCopyJob WideJob(std::int64_t groups, int zoom) {
  HardCopyJob job;
  job.layout.channelsPerScan = 2;
  job.layout.zoom = zoom;
  for (int c = 1; c <= 2; ++c) {
    HardCopyChannel ch;
    ch.number = c;
    ch.unit = "mV";
    ch.displayScale = 4.0;
    job.channels.push_back(ch);
  }
  job.fileName = "WIDE.KVR";
  job.totalWords = groups * 2;
  job.timePerWord = 0.001;
  job.extents = [](std::int64_t, std::vector<std::pair<int, int>>& e) {
    for (auto& x : e) x = {-32768, 32767};
  };
  return job;
}

int FullRows(const ui::Surface& page, int left, int right) {
  int rows = 0;
  for (int y = 0; y < page.height(); ++y) {
    bool full = true;
    for (int x = left; x < right && full; ++x) full = (page.row32(y)[x] & 0xFFFFFF) == 0;
    rows += full;
  }
  return rows;
}

std::shared_ptr<ui::PrinterDC> Printer(std::shared_ptr<ui::MemoryPrintSink> sink, int copies) {
  ui::PrinterSetup setup;
  setup.metrics = ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25);  // 800 x 1050
  setup.copies = copies;
  return std::make_shared<ui::PrinterDC>(setup, sink);
}

TEST(PrintHardCopy, EveryRowOncePerCopyAcrossThePages) {
  struct Case { std::int64_t groups; int zoom; int copies; };
  const Case cases[] = {{300, 1, 1}, {1200, 2, 2}, {5, 3, 1}};
  for (const Case& c : cases) {
    auto sink = std::make_shared<ui::MemoryPrintSink>();
    auto printer = Printer(sink, c.copies);
    PrintProgress progress;
    int pages = 0;
    ASSERT_EQ(PrintHardCopy(printer.get(), WideJob(c.groups, c.zoom), "hard copy", progress, &pages), kPrintOk);
    EXPECT_EQ(sink->docsStarted, c.copies);
    EXPECT_EQ(sink->docsEnded, c.copies);
    ASSERT_EQ(sink->pages.size(), std::size_t(pages * c.copies));
    const int rowsPerPage = 1050;
    EXPECT_GE(pages * rowsPerPage, c.groups * c.zoom);
    // Both time bars of 8 small characters, the bands after the left one.
    int rows = 0;
    for (int i = 0; i < pages; ++i) rows += FullRows(sink->pages[std::size_t(i)], 200, 500);
    EXPECT_EQ(rows, c.groups * c.zoom) << c.groups;
    if (c.groups * c.zoom > 2 * rowsPerPage) {
      EXPECT_GE(pages, 3);
    }
  }
}

// One channel of one word per scan across an 800-unit page without time bars: band 799, print
// scale 16384 (x(v) = v / 4 + 400 for multiples of 4). Three scan groups; the page's drawing
// operations are recorded.
struct TraceRig {
  std::vector<std::string> log;
  std::shared_ptr<ui::MemoryPrintSink> sink = std::make_shared<ui::MemoryPrintSink>();
  std::shared_ptr<ui::PrinterDC> printer;
  HardCopyJob job;

  explicit TraceRig(std::vector<std::pair<int, int>> groups, bool marks, double scale) {
    ui::PrinterSetup setup;
    setup.metrics = ui::PrinterMetrics::sheet(8.5, 11, 100, 0.25);
    printer = std::make_shared<ui::PrinterDC>(setup, sink);
    printer->job().page().setDrawLog(&log);
    job.layout.channelsPerScan = 1;
    job.layout.leftBar = job.layout.rightBar = false;
    HardCopyChannel ch;
    ch.displayScale = scale * 16384.0 / 799;
    job.channels = {ch};
    job.totalWords = std::int64_t(groups.size());
    job.timePerWord = 0.001;
    job.marksShown = marks;
    job.extents = [groups](std::int64_t g, std::vector<std::pair<int, int>>& e) {
      if (g < std::int64_t(groups.size())) e[0] = groups[std::size_t(g)];
    };
  }
  // The trace rows: the last `count` one-unit-high fills, as "left-right" in device units.
  std::vector<std::string> rows(std::size_t count) const {
    std::vector<std::string> out;
    for (auto it = log.rbegin(); it != log.rend() && out.size() < count; ++it) {
      int x = 0, y = 0, w = 0, h = 0;
      if (std::sscanf(it->c_str(), "FillRect %d,%d %dx%d", &x, &y, &w, &h) == 4 && h == 1)
        out.insert(out.begin(), std::to_string(x) + "-" + std::to_string(x + w - 1));
    }
    return out;
  }
};

TEST(PrintHardCopy, GroupsJoinHalfWayAndMarkedEndsGoToTheBandEdges) {
  struct Case {
    const char* name;
    bool marks;
    double scale;
    std::pair<int, int> middle;  // the middle group's (minimum, maximum) words with flags
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      // A spike of 800 between two groups at 0: each side reaches half-way (400, x = 500).
      {"joined", false, 1, {800, 800}, {"400-500", "500-600", "400-500"}},
      // Flags 10 on the minimum: the low end on the left edge, for a negative scale the right.
      {"low mark", true, 1, {800 | 2, 800}, {"400-500", "0-600", "400-500"}},
      {"low mark inverted", true, -1, {800 | 2, 800}, {"299-399", "199-798", "299-399"}},
      // Flags 11 on the maximum: the high end on the right edge.
      {"high mark", true, 1, {800, 800 | 3}, {"400-500", "500-798", "400-500"}},
      // Marks not shown: the flags are cleared and the trace joins as without them.
      {"marks hidden", false, 1, {800 | 2, 800 | 3}, {"400-500", "500-600", "400-500"}},
  };
  for (const Case& c : cases) {
    TraceRig rig({{0, 0}, c.middle, {0, 0}}, c.marks, c.scale);
    PrintProgress progress;
    ASSERT_EQ(PrintHardCopy(rig.printer.get(), rig.job, "trace", progress), kPrintOk);
    EXPECT_EQ(rig.rows(3), c.rows) << c.name;
  }
}

// The time-axis sign above the first trace row: a line over the middle eighth of the trace
// width with a triangle at each end, taller than the line.
TEST(PrintHardCopy, TimeAxisSignAboveTheFirstRow) {
  TraceRig rig({{0, 0}, {0, 0}}, false, 1);
  PrintProgress progress;
  ASSERT_EQ(PrintHardCopy(rig.printer.get(), rig.job, "trace", progress), kPrintOk);
  ASSERT_EQ(rig.sink->pages.size(), 1u);
  const ui::Surface& page = rig.sink->pages[0];
  int firstRow = -1;
  for (const std::string& call : rig.log) {
    int x = 0, y = 0, w = 0, h = 0;
    if (std::sscanf(call.c_str(), "FillRect %d,%d %dx%d", &x, &y, &w, &h) == 4 && h == 1 && x == 400) firstRow = y;
  }
  ASSERT_GT(firstRow, 0);
  const auto black = [&](int x, int y) { return (page.row32(y)[x] & 0xFFFFFF) == 0; };
  // The line: the row just above the traces holding black from 7/16 to 9/16 of the 800 units.
  int lineY = -1;
  for (int y = firstRow - 1; y > firstRow - 20 && lineY < 0; --y)
    if (black(360, y) && black(440, y)) lineY = y;
  ASSERT_GT(lineY, 0);
  EXPECT_TRUE(black(350, lineY));
  EXPECT_TRUE(black(449, lineY));
  EXPECT_FALSE(black(340, lineY));
  EXPECT_FALSE(black(460, lineY));
  const auto height = [&](int x) {
    int n = 0;
    for (int y = lineY - 8; y < std::min(lineY + 8, firstRow); ++y) n += black(x, y);
    return n;
  };
  EXPECT_EQ(height(420), 1);  // the bare line between the triangles (clear of the band's number)
  EXPECT_GT(height(350), 2);  // the left triangle's base
  int right = 0;              // the right triangle, ending at the line's end
  for (int x = 430; x < 450; ++x) right = std::max(right, height(x));
  EXPECT_GT(right, 2);
}

// The header's file line and channel line as printed: the stop time at the line's end, the
// scale texts and unit field after the channel number (0 for the transform channel), the
// annotation without its trailing blanks behind the line.
TEST(PrintHardCopy, HeaderLinesCarryTheFileAndTheChannel) {
  TraceRig rig({{0, 0}}, false, 1);
  HardCopyChannel& ch = rig.job.channels[0];
  ch.number = 0;
  ch.bottom = "-5.0000      ";
  ch.baseline = "0.0000   ";
  ch.top = "5.0000      ";
  ch.unit = "mV";
  ch.annotation = "inlet pressure" + std::string(26, ' ');
  rig.job.fileName = "RAMP.KVR";
  rig.job.stopTime = "09-13-20 12:26:40";
  rig.job.comment = "valve test";
  rig.job.compression = 4;
  PrintProgress progress;
  ASSERT_EQ(PrintHardCopy(rig.printer.get(), rig.job, "trace", progress), kPrintOk);
  struct Text { int x, y; std::string text; };
  std::vector<Text> texts;
  for (const std::string& call : rig.log) {
    int x = 0, y = 0;
    if (std::sscanf(call.c_str(), "TextOut %d,%d", &x, &y) == 2)  // the text follows one blank
      texts.push_back({x, y, call.substr(call.find(' ', 8) + 1)});
  }
  const auto find = [&](const std::string& start) -> const Text* {
    for (const Text& t : texts)
      if (t.text.rfind(start, 0) == 0) return &t;
    return nullptr;
  };
  ASSERT_TRUE(find("KIVREL HARD COPY"));
  const Text* file = find("DATA FILE: RAMP.KVR");
  ASSERT_TRUE(file);
  const int columns = 80;  // the printer font: 80 characters across the page
  EXPECT_EQ(file->text, "DATA FILE: RAMP.KVR" + std::string(columns - 19 - 17, ' ') + "09-13-20 12:26:40");
  ASSERT_TRUE(find("COMMENT:"));
  ASSERT_TRUE(find("valve test"));
  ASSERT_TRUE(find("COMPRESSION: 4"));
  const std::string line = "   0    -5.0000      0.0000   5.0000       mV    ";
  const Text* channel = find("   0    ");
  ASSERT_TRUE(channel);
  EXPECT_EQ(channel->text, line);
  const Text* note = find("inlet pressure");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text, "inlet pressure");
  EXPECT_EQ(note->y, channel->y);
  EXPECT_EQ(note->x, int(line.size()) * 800 / columns);
}

// The printed texts of a job: each TextOut of the drawing log with its page (a new page starts
// where a text goes higher than the one before it).
struct PrintedText {
  int page, x, y;
  std::string text;
};
std::vector<PrintedText> PrintedTexts(const std::vector<std::string>& log) {
  std::vector<PrintedText> texts;
  int page = 0, lastY = -1;
  for (const std::string& call : log) {
    int x = 0, y = 0;
    if (std::sscanf(call.c_str(), "TextOut %d,%d", &x, &y) != 2) continue;
    if (y < lastY) ++page;
    lastY = y;
    texts.push_back({page, x, y, call.substr(call.find(' ', 8) + 1)});
  }
  return texts;
}

// The rows of `page` between `left` and `right` that hold black.
std::vector<int> InkRows(const ui::Surface& page, int left, int right, int top = 0) {
  std::vector<int> rows;
  for (int y = top; y < page.height(); ++y)
    for (int x = left; x < right; ++x)
      if ((page.row32(y)[x] & 0xFFFFFF) == 0) {
        rows.push_back(y);
        break;
      }
  return rows;
}

// A full page at zoom 2 with both time bars: the last time label of every page prints whole
// (its rows of ink as many as the label has alone), above the page's bottom.
TEST(PrintHardCopy, TheLastTimeLabelOfAFullPageFitsThePage) {
  for (const int dpi : {72, 96, 100, 120, 150, 200, 300}) {
  SCOPED_TRACE(dpi);
  auto sink = std::make_shared<ui::MemoryPrintSink>();
  ui::PrinterSetup setup;
  setup.metrics = ui::PrinterMetrics::sheet(8.5, 11, dpi, 0.25);
  auto printer = std::make_shared<ui::PrinterDC>(setup, sink);
  std::vector<std::string> log;
  printer->job().page().setDrawLog(&log);
  PrintProgress progress;
  HardCopyJob job = WideJob(dpi * 12, 2);
  job.timePerWord = 0.0123;
  int pages = 0;
  ASSERT_EQ(PrintHardCopy(printer.get(), job, "hard copy", progress, &pages), kPrintOk);
  ASSERT_GE(pages, 2);
  const ui::PrinterMetrics& m = printer->job().metrics();
  const auto small = ui::printerRasterFonts(m).back();
  const int bar = 8 * small->metrics().tmAveCharWidth;
  const std::vector<PrintedText> texts = PrintedTexts(log);
  for (int page = 0; page + 1 < pages; ++page) {  // the full pages
    SCOPED_TRACE(page);
    const PrintedText* last = nullptr;
    for (const PrintedText& t : texts)
      if (t.page == page && t.x == 0 && t.text.find_first_not_of(" 0123456789.") == std::string::npos) last = &t;
    ASSERT_TRUE(last);
    // The label alone, drawn on a blank surface of its own.
    ui::Surface alone(bar, 2 * small->metrics().tmHeight);
    alone.clear(0xFFFFFF);
    ui::DC dc(alone);
    dc.selectFont(small);
    dc.textOut(0, 0, last->text);
    const std::vector<int> want = InkRows(alone, 0, bar);
    ASSERT_FALSE(want.empty());
    // On the page: the block of ink rows at the bar's bottom, below the label before it.
    const std::vector<int> got = InkRows(sink->pages[std::size_t(page)], 0, bar, last->y - small->metrics().tmHeight);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back() - got.front(), want.back() - want.front()) << "\"" << last->text << "\" whole";
    EXPECT_LT(got.back(), m.vertRes - 1);
  }
  }
}

// The time labels give the times of the scans their rows print: the left bar the time from the
// file start of the row's first scan, the right bar the time since the first printed scan. A
// row prints one scan group, `compression` scans, so the label after g groups stands for the
// scan g x compression after the first, whatever the channels per scan and the zoom.
TEST(PrintHardCopy, TimeLabelsGiveTheTimesOfThePrintedScans) {
  struct Case { int channelsPerScan, compression, zoom; };
  const Case cases[] = {{1, 1, 1}, {2, 5, 1}, {3, 4, 2}, {2, 7, 3}};
  const double interval = 0.01;      // seconds per scan
  const std::int64_t firstScan = 1000;  // 10 s into the file
  const std::int64_t groups = 150;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channelsPerScan) + " channels, compression " + std::to_string(c.compression));
    auto sink = std::make_shared<ui::MemoryPrintSink>();
    auto printer = Printer(sink, 1);
    std::vector<std::string> log;
    printer->job().page().setDrawLog(&log);
    HardCopyJob job = WideJob(groups, c.zoom);
    job.layout.channelsPerScan = c.channelsPerScan;
    job.compression = c.compression;
    job.startWord = firstScan * c.channelsPerScan;
    job.totalWords = groups * c.channelsPerScan;
    job.timePerWord = interval / c.channelsPerScan;
    job.timeDecimals = 3;
    PrintProgress progress;
    int pages = 0;
    ASSERT_EQ(PrintHardCopy(printer.get(), job, "hard copy", progress, &pages), kPrintOk);
    ASSERT_EQ(pages, 1);
    // The groups between two labels, from the page geometry the print used.
    const ui::PrinterMetrics& m = printer->job().metrics();
    const auto small = ui::printerRasterFonts(m).back();
    HardCopyInput in = job.layout;
    in.smallLineHeight = small->metrics().tmHeight + small->metrics().tmExternalLeading;
    const std::int64_t groupsPerLabel = ComputeHardCopyGeometry(in).labelInterval / c.channelsPerScan;
    ASSERT_GT(groupsPerLabel, 0);
    std::vector<double> left, right;
    for (const PrintedText& t : PrintedTexts(log)) {
      if (t.text.find('.') == std::string::npos ||
          t.text.find_first_not_of(" -0123456789.") != std::string::npos)
        continue;
      (t.x == 0 ? left : right).push_back(std::stod(t.text));
    }
    ASSERT_EQ(left.size(), std::size_t(groups / groupsPerLabel + 1));
    ASSERT_EQ(right.size(), left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
      const std::int64_t scan = firstScan + std::int64_t(i) * groupsPerLabel * c.compression;
      EXPECT_NEAR(left[i], double(scan) * interval, 0.0005) << "label " << i;
      EXPECT_NEAR(right[i], double(scan - firstScan) * interval, 0.0005) << "label " << i;
    }
  }
}

// The column heads of the header: the words underlined (a black row under the whole word),
// the rest of the header not.
TEST(PrintHardCopy, TheColumnHeadsAreUnderlined) {
  TraceRig rig({{0, 0}}, false, 1);
  PrintProgress progress;
  ASSERT_EQ(PrintHardCopy(rig.printer.get(), rig.job, "trace", progress), kPrintOk);
  ASSERT_EQ(rig.sink->pages.size(), 1u);
  const ui::Surface& page = rig.sink->pages[0];
  const auto main = ui::printerRasterFont(rig.printer->job().metrics());
  const int cw = main->metrics().tmAveCharWidth, height = main->metrics().tmHeight;
  const auto underlined = [&](const std::string& word) {
    for (const PrintedText& t : PrintedTexts(rig.log)) {
      if (t.text != word) continue;
      for (int y = t.y; y < t.y + height; ++y) {
        bool full = true;
        for (int x = t.x; x < t.x + int(word.size()) * cw && full; ++x) full = (page.row32(y)[x] & 0xFFFFFF) == 0;
        if (full) return true;
      }
      return false;
    }
    ADD_FAILURE() << word << " is not printed";
    return false;
  };
  for (const char* head : {"Channel", "-Full Scale", "Baseline", "+Full Scale", "Unit", "User Annotation"})
    EXPECT_TRUE(underlined(head)) << head;
  EXPECT_FALSE(underlined("KIVREL HARD COPY"));
  EXPECT_FALSE(underlined("COMMENT:"));
}

TEST(PrintHardCopy, CancelOnTheFirstPageEndsWithoutEndDocOrError) {
  auto sink = std::make_shared<ui::MemoryPrintSink>();
  auto printer = Printer(sink, 2);
  bool cancel = false;
  PrintProgress progress;
  progress.status = [&](const std::string&) { cancel = true; };
  progress.cancelled = [&] { return cancel; };
  EXPECT_EQ(PrintHardCopy(printer.get(), WideJob(3000, 1), "hard copy", progress), kPrintOk);
  EXPECT_EQ(sink->docsStarted, 1);
  EXPECT_EQ(sink->docsEnded, 0);
  EXPECT_TRUE(sink->aborted);
  EXPECT_TRUE(sink->pages.empty());
}

}  // namespace
}  // namespace kx::pb
