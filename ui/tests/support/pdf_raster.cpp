// PDF pages rendered by pdftoppm (see pdf_raster.h).
#include "ui/tests/support/pdf_raster.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/process.h"
#include "ui/draw/png_writer.h"

namespace ui::test {

namespace {

// Renders one page of a PDF with the external rasteriser and counts where it differs from the page
// that was printed. PdfPageDifferences calls RasterisePdfPage, which runs the tool, waits for it
// and has ReadPpm load the temporary image before deleting it. A failed step comes back as
// nullopt, so a page that could not be rendered is never mistaken for 0 differences.
constexpr char kRasteriser[] = "/usr/bin/pdftoppm";

// Reads a binary PPM (P6, maxval 255) as a colour surface.
std::optional<Surface> ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Exactly one whitespace byte separates a PPM header from its pixels; skipping more would
  // swallow pixel bytes that happen to equal a space or newline.
  in.get();
  if (magic != "P6" || maxval != 255 || w <= 0 || h <= 0) return std::nullopt;
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The loop below reads w * h * 3 bytes unchecked, so a truncated file must stop here; surplus
  // bytes are ignored.
  if (data.size() < std::size_t(w) * std::size_t(h) * 3) return std::nullopt;
  Surface s(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = data.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
      s.row32(y)[x] = (std::uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
    }
  return s;
}

}  // namespace

bool HaveRasteriser() { return std::filesystem::exists(kRasteriser); }

std::optional<Surface> RasterisePdfPage(const std::string& pdf, int page, int dpi) {
  const std::string prefix = pdf + ".page" + std::to_string(page);
  plat::SpawnOptions opt;
  opt.detached = false;
  const std::string n = std::to_string(page);
  // -singlefile keeps the page number out of the output name, so the image lands at exactly prefix
  // + ".ppm", where it is read and removed below.
  const auto p = plat::SpawnProcess({kRasteriser, "-f", n, "-l", n, "-r", std::to_string(dpi), "-aa", "no", "-aaVector",
                                     "no", "-singlefile", pdf, prefix},
                                    opt);
  if (!p || plat::WaitForProcess(*p, 60000) != 0 || plat::GetExitCodeProcess(*p) != 0) return std::nullopt;
  std::optional<Surface> s = ReadPpm(prefix + ".ppm");
  std::error_code ignored;
  std::filesystem::remove(prefix + ".ppm", ignored);
  return s;
}

std::optional<int> PdfPageDifferences(const std::string& pdf, int number, const Surface& page, const PrinterMetrics& m) {
  constexpr int k = 4;
  const std::optional<Surface> rendered = RasterisePdfPage(pdf, number, k * m.logPixelsX);
  if (!rendered || rendered->width() != k * m.physicalWidth || rendered->height() != k * m.physicalHeight)
    return std::nullopt;
  Surface sheet(m.physicalWidth, m.physicalHeight);
  int different = 0;
  for (int y = 0; y < sheet.height(); ++y)
    for (int x = 0; x < sheet.width(); ++x) {
      // With k = 4, sheet pixel (10, 3) is read at (42, 14), inside the block spanning 40..43 by
      // 12..15.
      sheet.setPixel(x, y, rendered->pixel(k * x + k / 2, k * y + k / 2));
      const int px = x - m.offsetX, py = y - m.offsetY;
      const bool onPage = px >= 0 && py >= 0 && px < page.width() && py < page.height();
      const std::uint32_t want = onPage ? page.pixel(px, py) : 0xFFFFFF;
      if (sheet.pixel(x, y) != want) ++different;
    }
  if (different) {
    savePng(sheet, pdf + ".got.png");
    savePng(page, pdf + ".want.png");
  }
  return different;
}

}  // namespace ui::test
