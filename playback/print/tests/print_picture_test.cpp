// A window picture printed per copy: its pixels on the page, copies as documents, Cancel, and
// the progress dialog kept up for the whole job.
#include <gtest/gtest.h>

#include "playback/print/print_picture.h"
#include "playback/print/printer_errors.h"

namespace kx::pb {
namespace {

// A 4 x 3 picture of distinct colours, as the window's painters leave it.
ui::Surface Fixture() {
  // The colours run from 0x101010 to 0xC0C0C0 (1 + 3 + 4 x 2 = 12 for the last pixel), so none of
  // them is black or the white of bare paper, and a pixel that was not printed can't pass for one
  // of the picture's.
  ui::Surface s = ui::Surface::colour(4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) s.row32(y)[x] = 0x101010u * (1 + x + 4 * y);
  return s;
}

// Counts what PrintDib does with its progress hooks. The hooks hold this object's address, so it
// must outlive the PrintProgress it hands out and must not be moved while that is in use.
struct Recorded {
  int opened = 0, closed = 0, disabled = 0, enabled = 0;
  std::string line;
  // Lets the first status text set `cancel`, so that the user seems to press Cancel once printing
  // is under way rather than before it starts.
  bool cancelAfterStatus = false;
  bool cancel = false;
  PrintProgress progress() {
    PrintProgress p;
    p.enableOwner = [this](bool on) { (on ? enabled : disabled)++; };
    p.open = [this](const std::string& l) { ++opened; line = l; };
    p.status = [this](const std::string&) { if (cancelAfterStatus) cancel = true; };
    p.close = [this] { ++closed; };
    p.cancelled = [this] { return cancel; };
    return p;
  }
};

// A page of 8 x 12 units with equal dots both ways keeps the expected pixels easy to work out: the
// 4 x 3 fixture doubles to 8 x 6 at best fit. The caller keeps its own reference to the sink to
// look at the pages afterwards.
std::shared_ptr<ui::PrinterDC> Printer(std::shared_ptr<ui::MemoryPrintSink> sink, int copies) {
  ui::PrinterSetup setup;
  setup.deviceName = "Test";
  setup.metrics.horzRes = 8;
  setup.metrics.vertRes = 12;
  setup.metrics.logPixelsX = setup.metrics.logPixelsY = 96;
  setup.copies = copies;
  return std::make_shared<ui::PrinterDC>(setup, sink);
}

TEST(PrintDib, StretchedPagesCarryThePicturesPixels) {
  const ui::Surface screen = Fixture();
  const ui::PackedDib picture = ui::DibFromBitmap(screen);
  for (int fit : {1, 2}) {
    auto sink = std::make_shared<ui::MemoryPrintSink>();
    auto printer = Printer(sink, 1);
    Recorded r;
    PrintProgress progress = r.progress();
    ASSERT_EQ(PrintDib(printer.get(), &picture, fit, 0, 0, "doc", progress), kPrintOk);
    ASSERT_EQ(sink->pages.size(), 1u);
    const ui::Surface& page = sink->pages[0];
    const int rowsPerPixel = fit == 1 ? 2 : 4;  // best fit: 8 x 6; stretched: 8 x 12
    // Rows are compared from the top of both pictures, so a page printed upside down fails. Each
    // source pixel covers two columns (8 / 4) and rowsPerPixel rows; the mask leaves out the top
    // byte, which carries no colour.
    for (int y = 0; y < 3 * rowsPerPixel; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(page.row32(y)[x] & 0xFFFFFF, screen.row32(y / rowsPerPixel)[x / 2]) << x << "," << y;
    // Three source rows of two printed rows fill rows 0 to 5, so row 6 is the first one left
    // blank. The stretched picture fills all 12 rows and has no such row.
    if (fit == 1) {
      EXPECT_EQ(page.row32(6)[0] & 0xFFFFFF, 0xFFFFFFu);  // below the picture: paper
    }
  }
}

// A picture larger than the page loses whole rows and columns (colour on colour): every printed
// pixel is one of the picture's, never a blend of black and white neighbours.
TEST(PrintDib, ShrunkPictureDropsRowsAndColumns) {
  // On the 8 x 12 page four columns and three rows of this checkerboard fall on each printed
  // pixel, so averaging them would show up as grey.
  ui::Surface screen = ui::Surface::colour(32, 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 32; ++x) screen.row32(y)[x] = (x + y) % 2 ? 0xFFFFFFu : 0;
  const ui::PackedDib picture = ui::DibFromBitmap(screen);
  auto sink = std::make_shared<ui::MemoryPrintSink>();
  auto printer = Printer(sink, 1);
  Recorded r;
  PrintProgress progress = r.progress();
  ASSERT_EQ(PrintDib(printer.get(), &picture, 2, 0, 0, "doc", progress), kPrintOk);
  ASSERT_EQ(sink->pages.size(), 1u);
  const ui::Surface& page = sink->pages[0];
  int black = 0;
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 8; ++x) {
      const std::uint32_t c = page.row32(y)[x] & 0xFFFFFF;
      EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y << " " << std::hex << c;
      black += c == 0;
    }
  // An empty white page would pass the colour check above, so some black must have arrived. Kept
  // rows lie three apart and kept columns four apart, which makes the printed rows alternate
  // between the two colours.
  EXPECT_GT(black, 0);
}

TEST(PrintDib, EachCopyIsADocumentUnderOneProgressDialog) {
  const ui::PackedDib picture = ui::DibFromBitmap(Fixture());
  auto sink = std::make_shared<ui::MemoryPrintSink>();
  auto printer = Printer(sink, 2);
  Recorded r;
  PrintProgress progress = r.progress();
  const std::string name = "A document name longer than thirty-one characters";
  ASSERT_EQ(PrintDib(printer.get(), &picture, 1, 0, 0, name, progress), kPrintOk);
  EXPECT_EQ(sink->docsStarted, 2);
  EXPECT_EQ(sink->docsEnded, 2);
  EXPECT_EQ(sink->pages.size(), 2u);
  // The quoted name is cut after 31 characters, here in the middle of "thirty".
  EXPECT_EQ(r.line, "Printing 'A document name longer than thi'");
  // Opening, closing, disabling and enabling happen once for the job and not once per document, so
  // the dialog doesn't flicker between the two copies.
  EXPECT_EQ(r.opened, 1);
  EXPECT_EQ(r.closed, 1);
  EXPECT_EQ(r.disabled, 1);
  EXPECT_EQ(r.enabled, 1);
}

// The cancelled document is aborted instead of ended, which is why one is started, none is ended
// and no page is kept. The result is still kPrintOk, so a caller that reports error codes stays
// quiet.
TEST(PrintDib, CancelOnTheFirstPageEndsSilentlyWithoutFurtherCopies) {
  const ui::PackedDib picture = ui::DibFromBitmap(Fixture());
  auto sink = std::make_shared<ui::MemoryPrintSink>();
  auto printer = Printer(sink, 3);
  Recorded r;
  r.cancelAfterStatus = true;
  PrintProgress progress = r.progress();
  EXPECT_EQ(PrintDib(printer.get(), &picture, 1, 0, 0, "doc", progress), kPrintOk);
  EXPECT_EQ(sink->docsStarted, 1);
  EXPECT_EQ(sink->docsEnded, 0);
  EXPECT_TRUE(sink->aborted);
  EXPECT_TRUE(sink->pages.empty());
  EXPECT_EQ(r.closed, 1);
  // The owner window must be enabled again on this path too, or it would stay dead to input after
  // a cancelled job.
  EXPECT_EQ(r.enabled, 1);
}

TEST(PrintDib, MissingPictureOrPrinterGivesItsCode) {
  const ui::PackedDib picture = ui::DibFromBitmap(Fixture());
  const ui::PackedDib empty;
  Recorded r;
  PrintProgress progress = r.progress();
  EXPECT_EQ(PrintDib(nullptr, &picture, 1, 0, 0, "doc", progress), kPrintNoPrinter);
  auto printer = Printer(std::make_shared<ui::MemoryPrintSink>(), 1);
  EXPECT_EQ(PrintDib(printer.get(), nullptr, 1, 0, 0, "doc", progress), kPrintInvalidHandle);
  EXPECT_EQ(PrintDib(printer.get(), &empty, 1, 0, 0, "doc", progress), kPrintInvalidHandle);
  // One recorder serves all three calls, so this shows that the printer and the picture are
  // checked before the dialog is opened. A picture object without contents counts the same as a
  // null pointer.
  EXPECT_EQ(r.opened, 0);
}

}  // namespace
}  // namespace kx::pb
