// For the printing tests: a page of a PDF file turned back into pixels by the PDF rasteriser
// (pdftoppm, without smoothing), read as a colour surface.
#pragma once

#include <optional>
#include <string>

#include "ui/draw/print_job.h"
#include "ui/draw/surface.h"

namespace ui::test {

// True when the rasteriser is installed.
bool HaveRasteriser();
// Page `page` (from 1) of `pdf` at `dpi` dots per inch; none when it cannot be rendered.
std::optional<Surface> RasterisePdfPage(const std::string& pdf, int page, int dpi);
// The pixels of the sheet that page `number` of `pdf` shows which differ from the printed
// `page` placed on a sheet of `m` (white around it); none when the page cannot be rendered.
// The rasteriser smooths images drawn at less than four times their size, so the sheet is
// rendered at four times the printer's resolution and each 4 x 4 block's centre pixel is
// compared with the page pixel it shows. With differences the sheet as rendered and the page
// are saved as PNG files beside the PDF.
std::optional<int> PdfPageDifferences(const std::string& pdf, int number, const Surface& page, const PrinterMetrics& m);

}  // namespace ui::test
