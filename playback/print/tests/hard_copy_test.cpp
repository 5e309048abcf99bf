// The continuous hard copy: trace positions in a band, time labels, every row of the range
// printed once across the page breaks, copies, and Cancel on the first page.
#include <gtest/gtest.h>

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
