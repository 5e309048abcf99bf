// Printing: page metrics, the 80-column printer font, document and page order, the abort
// procedure, and band-by-band stretched blits equal to one pass.
#include <gtest/gtest.h>

#include "ui/draw/dib.h"
#include "ui/draw/print_job.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

// Exercises a print job from page metrics to finished pages. A job draws through its DC onto a
// page surface, and StartDoc, StartPage, EndPage and EndDoc, called in that order, hand the pages
// to a memory sink that the tests then inspect. The abort test breaks that sequence halfway. The
// stretch tests need no document: they draw straight onto page or plain surfaces and compare
// pixels.
TEST(PrintJob, PageSurfaceReportsThePrinterMetrics) {
  // The sheet is 8.5 * 300 = 2550 by 11 * 300 = 3300 dots; a 0.25 inch margin is 75 dots on each
  // side, which leaves 2400 by 3150 printable.
  const PrinterMetrics m = PrinterMetrics::sheet(8.5, 11, 300, 0.25);
  MemoryPrintSink sink;
  PrintJob job(m, sink);
  DC& dc = job.dc();
  EXPECT_EQ(dc.getDeviceCaps(HORZRES), 2400);
  EXPECT_EQ(dc.getDeviceCaps(VERTRES), 3150);
  EXPECT_EQ(dc.getDeviceCaps(LOGPIXELSX), 300);
  EXPECT_EQ(dc.getDeviceCaps(PHYSICALWIDTH), 2550);
  EXPECT_EQ(dc.getDeviceCaps(PHYSICALHEIGHT), 3300);
  EXPECT_EQ(dc.getDeviceCaps(PHYSICALOFFSETX), 75);
  EXPECT_EQ(dc.getDeviceCaps(PHYSICALOFFSETY), 75);
}

TEST(PrintJob, PrinterRasterFontFitsEightyColumns) {
  // 639 is one dot short of 80 * 8, so the character must drop to 7 dots: 80 * 7 = 560 fits, while
  // 6 would give 81 * 6 = 486 and fail the lower bound of 559.
  for (int width : {2400, 4800, 1000, 639}) {
    PrinterMetrics m;
    m.horzRes = width;
    const auto f = printerRasterFont(m);
    const TextMetrics& tm = f->metrics();
    EXPECT_LE(80 * tm.tmAveCharWidth, width);
    EXPECT_GT(81 * tm.tmAveCharWidth, width - 80);
    EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);  // fixed pitch
    // Despite its name, this bit is set for variable pitch and clear for fixed pitch.
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    const auto u = printerRasterFont(m, true);
    EXPECT_TRUE(u->metrics().tmUnderlined);
    EXPECT_EQ(u->metrics().tmAveCharWidth, tm.tmAveCharWidth);  // same width as the plain font
  }
  // The enumerated device sizes: fixed pitch, narrower as the column count grows.
  PrinterMetrics wide;
  wide.horzRes = 4800;
  const auto sizes = printerRasterFonts(wide);
  ASSERT_EQ(sizes.size(), 3u);
  // On 4800 dots these widths give 80, 96 and 133 whole characters per line.
  EXPECT_EQ(sizes[0]->metrics().tmAveCharWidth, 60);
  EXPECT_EQ(sizes[1]->metrics().tmAveCharWidth, 50);
  EXPECT_EQ(sizes[2]->metrics().tmAveCharWidth, 36);
  for (const auto& f : sizes) EXPECT_EQ(f->metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  // An underlined blank inks only its underline rows.
  PrinterMetrics m;
  m.horzRes = 800;
  m.vertRes = 40;
  MemoryPrintSink sink;
  PrintJob job(m, sink);
  job.dc().selectFont(printerRasterFont(m, true));
  job.StartDoc("u");
  job.StartPage();
  job.dc().textOut(0, 0, " ");
  int inkRows = 0;
  // An 800-dot line makes the cell 10 dots wide, so column 3 lies inside the blank and meets only
  // the underline.
  for (int y = 0; y < 40; ++y) inkRows += job.page().pixel(3, y) == 0;
  EXPECT_GE(inkRows, 1);
  EXPECT_LE(inkRows, 2);
}

TEST(PrintJob, DocumentsAndPagesReachTheSinkInOrder) {
  PrinterMetrics m;
  m.horzRes = 50;
  m.vertRes = 40;
  MemoryPrintSink sink;
  PrintJob job(m, sink);
  EXPECT_EQ(job.StartPage(), SP_ERROR);  // no document yet
  ASSERT_GT(job.StartDoc("A document name longer than thirty-one characters"), 0);
  EXPECT_EQ(sink.docName, "A document name longer than thi");
  for (int p = 0; p < 2; ++p) {
    ASSERT_GT(job.StartPage(), 0);
    // The square moves right by 10 on the second page, so ink left over from the first would show
    // at x 2.
    job.dc().fillRect({p * 10, 0, p * 10 + 5, 5}, Brush::solid(RGB(0, 0, 0)));
    ASSERT_GT(job.EndPage(), 0);
  }
  ASSERT_GT(job.EndDoc(), 0);
  ASSERT_EQ(sink.pages.size(), 2u);
  EXPECT_EQ(sink.pages[1].pixel(12, 2), 0u);
  EXPECT_EQ(sink.pages[1].pixel(2, 2), 0xFFFFFFu);  // each page starts white
  EXPECT_EQ(sink.docsEnded, 1);
}

TEST(PrintJob, AbortProcedureStopsTheJobBetweenBands) {
  PrinterMetrics m;
  m.horzRes = 20;
  m.vertRes = 20;
  MemoryPrintSink sink;
  PrintJob job(m, sink);
  int asked = 0;
  // Answers yes three times and no from the fourth call on; the count also pins down which job
  // calls ask.
  job.SetAbortProc([&] { return ++asked < 4; });
  job.StartDoc("x");
  ASSERT_GT(job.StartPage(), 0);   // asked 1
  EXPECT_TRUE(job.QueryContinue());  // asked 2
  EXPECT_TRUE(job.QueryContinue());  // asked 3
  EXPECT_FALSE(job.QueryContinue()); // asked 4: cancelled
  EXPECT_TRUE(job.aborted());
  EXPECT_EQ(job.EndPage(), SP_ERROR);
  // A cancelled job can still be aborted, and this is what tells the sink.
  EXPECT_EQ(job.AbortDoc(), 1);
  EXPECT_TRUE(sink.pages.empty());
  EXPECT_TRUE(sink.aborted);
}

TEST(PrintJob, BandByBandStretchedBlitEqualsOnePass) {
  const PackedDib picture = DibFromBitmap(testing::patternedSurface(64, 48));
  PrinterMetrics m;
  m.horzRes = 301;
  m.vertRes = 260;
  struct Out { int x, y, w, h; };
  for (const Out o : {Out{0, 0, 301, 226}, Out{7, 3, 150, 250}, Out{0, 0, 40, 30}}) {
    MemoryPrintSink sink;
    PrintJob one(m, sink), banded(m, sink);
    StretchDIBits(one.dc(), o.x, o.y, o.w, o.h, 0, 0, 64, 48, picture, DIB_RGB_COLORS, SRCCOPY);
    // 260 rows in steps of 37 give 8 bands; the last starts at row 259 and reaches past the page
    // end, so clipping there is covered too.
    for (int top = 0; top < m.vertRes; top += 37) {
      const Rect band{0, top, m.horzRes, top + 37};
      banded.dc().selectClipRect(&band);
      // Each band repeats the whole destination rectangle and only the clip moves. The source row
      // chosen for a page row must therefore not depend on the clip, or seams would appear between
      // bands.
      StretchDIBits(banded.dc(), o.x, o.y, o.w, o.h, 0, 0, 64, 48, picture, DIB_RGB_COLORS, SRCCOPY);
    }
    EXPECT_TRUE(one.page() == banded.page()) << o.w << "x" << o.h;
  }
  // The stretch drops or repeats whole pixels: every page pixel is a picture colour.
  MemoryPrintSink sink;
  PrintJob job(m, sink);
  job.page().clear(0xFFFFFF);
  StretchDIBits(job.dc(), 0, 0, 301, 226, 0, 0, 64, 48, picture, DIB_RGB_COLORS, SRCCOPY);
  // Blending neighbours would produce colours that the picture does not contain.
  for (int y = 0; y < 226; y += 5)
    for (int x = 0; x < 301; x += 3) ASSERT_GE(testing::indexOfColour(job.page().pixel(x, y)), 0);
}

TEST(PrintJob, StretchDIBitsCountsSourceRowsFromTheBottom) {
  Surface pic(2, 4);
  // Each row gets one colour of its own, so a result pixel tells which source row it came from.
  for (int y = 0; y < 4; ++y) pic.setPixel(0, y, testing::colourOfIndex(y + 1)), pic.setPixel(1, y, testing::colourOfIndex(y + 1));
  const PackedDib dib = DibFromBitmap(pic);
  Surface out(2, 2);
  DC dc(out);
  // Source y 1 from the bottom, 2 rows: picture rows 1 and 2 (top-down).
  StretchDIBits(dc, 0, 0, 2, 2, 0, 1, 2, 2, dib, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(out.pixel(0, 0), testing::colourOfIndex(2));
  EXPECT_EQ(out.pixel(0, 1), testing::colourOfIndex(3));
}

}  // namespace
}  // namespace ui
