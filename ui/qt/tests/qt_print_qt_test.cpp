// The Qt print sink writes a PDF that a PDF rasteriser turns back into the printed sheet,
// pixel for pixel. The rasteriser smooths images drawn at less than four times their size, so
// the sheet is rendered at four times the printer's resolution and each 4 x 4 block's centre
// pixel is compared with the page pixel it shows.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/process.h"
#include "ui/draw/dib.h"
#include "ui/draw/png_writer.h"
#include "ui/draw/print_job.h"
#include "ui/qt/qt_print.h"
#include "ui/draw/tests/draw_test_support.h"

namespace ui {
namespace {

// Reads a binary PPM (P6, maxval 255) as a colour surface.
std::optional<Surface> readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  in.get();
  if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return std::nullopt;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < std::size_t(w) * std::size_t(h) * 3) return std::nullopt;
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
      s.row32(y)[x] = (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
    }
  return s;
}

bool rasterise(const std::string& pdf, int page, int dpi, const std::string& outPrefix) {
  plat::SpawnOptions opt;
  opt.detached = false;
  const std::string n = std::to_string(page);
  const auto p = plat::SpawnProcess({"/usr/bin/pdftoppm", "-f", n, "-l", n, "-r", std::to_string(dpi), "-aa", "no", "-aaVector", "no",
                                     "-singlefile", pdf, outPrefix}, opt);
  return p && plat::WaitForProcess(*p, 60000) == 0 && plat::GetExitCodeProcess(*p) == 0;
}

TEST(QtPrint, PdfRasterisesBackToTheSameSheet) {
  if (!std::filesystem::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "pdftoppm is not installed";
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

  constexpr int k = 4;
  ASSERT_TRUE(rasterise(pdf, 2, k * m.logPixelsX, (dir / "sheet").string()));
  const auto rendered = readPpm((dir / "sheet.ppm").string());
  ASSERT_TRUE(rendered.has_value());
  ASSERT_EQ(rendered->width(), k * m.physicalWidth);
  ASSERT_EQ(rendered->height(), k * m.physicalHeight);
  Surface sheet(m.physicalWidth, m.physicalHeight);
  int different = 0;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      sheet.setPixel(x, y, rendered->pixel(k * x + k / 2, k * y + k / 2));
      const int px = x - m.offsetX, py = y - m.offsetY;
      const bool onPage = px >= 0 && py >= 0 && px < page.width() && py < page.height();
      const std::uint32_t want = onPage ? page.pixel(px, py) : 0xFFFFFF;
      if (sheet.pixel(x, y) != want) ++different;
    }
  if (different) {
    savePng(sheet, (dir / "got.png").string());
    savePng(page, (dir / "want.png").string());
  }
  EXPECT_EQ(different, 0) << "see " << dir;
  if (!different) std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ui
