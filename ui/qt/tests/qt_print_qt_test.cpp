// The Qt print sink writes a PDF that a PDF rasteriser turns back into the printed sheet,
// pixel for pixel.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>

#include "ui/draw/dib.h"
#include "ui/draw/print_job.h"
#include "ui/qt/qt_print.h"
#include "ui/draw/tests/draw_test_support.h"
#include "ui/tests/support/pdf_raster.h"

namespace ui {
namespace {

TEST(QtPrint, PdfRasterisesBackToTheSameSheet) {
  if (!test::HaveRasteriser()) GTEST_SKIP() << "pdftoppm is not installed";
  int argc = 1;
  char arg0[] = "qt_print_test";
  char* argv[] = {arg0, nullptr};
  QGuiApplication app(argc, argv);

  const PrinterMetrics m = PrinterMetrics::sheet(3.0, 2.0, 72, 0.25);  // 216 x 144, page 180 x 108
  const auto dir = std::filesystem::temp_directory_path() / ("kx_qt_print_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdf = (dir / "sheet.pdf").string();
  auto sink = QtPrintSink::toPdfFile(pdf);
  PrintJob job(m, *sink);
  ASSERT_GT(job.StartDoc("sheet"), 0);
  ASSERT_GT(job.StartPage(), 0);  // a first page, so that the compared one follows a page break
  job.dc().fillRect({0, 0, 50, 50}, Brush::solid(RGB(0, 0, 0)));
  ASSERT_GT(job.EndPage(), 0);
  ASSERT_GT(job.StartPage(), 0);
  DC& dc = job.dc();
  StretchDIBits(dc, 10, 10, 64, 48, 0, 0, 16, 12, DibFromBitmap(testing::patternedSurface(16, 12)),
                DIB_RGB_COLORS, SRCCOPY);
  dc.selectPen(Pen{PS_SOLID, 1, RGB(0, 0, 0)});
  dc.moveTo(0, 100);
  dc.lineTo(179, 60);
  dc.textOut(80, 10, "KX 42");
  ASSERT_GT(job.EndPage(), 0);
  ASSERT_GT(job.EndDoc(), 0);
  const Surface page = job.page();

  const std::optional<int> different = test::PdfPageDifferences(pdf, 2, page, m);
  ASSERT_TRUE(different.has_value());
  EXPECT_EQ(*different, 0) << "see " << dir;
  if (*different == 0) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui
