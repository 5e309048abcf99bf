// Printing jobs, page surfaces and the printer raster font.
#include "ui/draw/print_job.h"

#include <cmath>

#include "ui/draw/font_raster.h"

namespace ui {

// A sheet of 8.5 x 11 inches at 300 dpi with a 0.25 inch margin gives 2550 x 3300, offset 75 and a
// printable 2400 x 3150. The margin is rounded once and then subtracted twice, so both sides match
// to the pixel.
PrinterMetrics PrinterMetrics::sheet(double widthInches, double heightInches, int dpi, double marginInches) {
  PrinterMetrics m;
  m.logPixelsX = m.logPixelsY = dpi;
  m.physicalWidth = int(std::lround(widthInches * dpi));
  m.physicalHeight = int(std::lround(heightInches * dpi));
  m.offsetX = m.offsetY = int(std::lround(marginInches * dpi));
  m.horzRes = m.physicalWidth - 2 * m.offsetX;
  m.vertRes = m.physicalHeight - 2 * m.offsetY;
  return m;
}

bool MemoryPrintSink::startDoc(const std::string& name, const PrinterMetrics&) {
  docName = name;
  ++docsStarted;
  return true;
}
bool MemoryPrintSink::page(const Surface& p) {
  // Stores a copy: the job clears and reuses its one page surface for the next page.
  pages.push_back(p);
  return true;
}
bool MemoryPrintSink::endDoc() {
  ++docsEnded;
  return true;
}

namespace {
std::shared_ptr<const Font> rasterFontForColumns(const PrinterMetrics& m, int columns, bool underline) {
  // Rounded down, so the columns never exceed the printable width; the height is rounded to
  // nearest. At 2400 pixels, 80 columns give a cell 30 wide and (30 * 13 + 4) / 8 = 49 high.
  const int cellW = std::max(1, m.horzRes / columns);
  const int cellH = std::max(1, (cellW * RasterFont::kCellHeight + RasterFont::kCellWidth / 2) /
                                    RasterFont::kCellWidth);
  auto base = RasterFont::standard(ANSI_CHARSET);
  if (underline) base = base->underlined();
  return base->scaled(cellW, cellH);
}
}  // namespace

std::shared_ptr<const Font> printerRasterFont(const PrinterMetrics& m, bool underline) {
  return rasterFontForColumns(m, 80, underline);
}

std::vector<std::shared_ptr<const Font>> printerRasterFonts(const PrinterMetrics& m) {
  std::vector<std::shared_ptr<const Font>> fonts;
  for (int columns : {80, 96, 133}) fonts.push_back(rasterFontForColumns(m, columns, false));
  return fonts;
}

PrintJob::PrintJob(const PrinterMetrics& m, PrintSink& sink)
    : metrics_(m), sink_(sink), page_(m.horzRes, m.vertRes) {
  // The surface covers only the printable area, so the sheet size and offsets reach drawing code
  // through its caps.
  DeviceCaps& c = page_.caps();
  c.isPrinter = true;
  c.bitsPixel = 24;
  c.logPixelsX = m.logPixelsX;
  c.logPixelsY = m.logPixelsY;
  c.physicalWidth = m.physicalWidth;
  c.physicalHeight = m.physicalHeight;
  c.physicalOffsetX = m.offsetX;
  c.physicalOffsetY = m.offsetY;
  dc_ = std::make_unique<DC>(page_);
  dc_->selectFont(printerRasterFont(m));
}

// Once the procedure has said no, the answer sticks and it is not asked again until StartDoc
// clears the flag. Without a procedure the job goes on.
bool PrintJob::QueryContinue() {
  if (!aborted_ && abortProc_ && !abortProc_()) aborted_ = true;
  return !aborted_;
}

int PrintJob::StartDoc(const std::string& name) {
  if (inDoc_) return SP_ERROR;
  aborted_ = false;
  if (!sink_.startDoc(name.substr(0, 31), metrics_)) return SP_ERROR;
  inDoc_ = true;
  return 1;
}

int PrintJob::StartPage() {
  // The procedure is asked last, so a call out of sequence fails without running it.
  if (!inDoc_ || inPage_ || !QueryContinue()) return SP_ERROR;
  page_.clear(0xFFFFFF);
  page_.resetCounters();
  inPage_ = true;
  return 1;
}

int PrintJob::EndPage() {
  if (!inPage_) return SP_ERROR;
  // The page counts as ended even when it is cancelled or the sink refuses it. The document stays
  // open, and the caller still has to call EndDoc or AbortDoc.
  inPage_ = false;
  if (!QueryContinue()) return SP_ERROR;  // a cancelled page is not sent
  return sink_.page(page_) ? 1 : SP_ERROR;
}

int PrintJob::EndDoc() {
  if (!inDoc_) return SP_ERROR;
  // The state is cleared before the sink is asked, so a failing sink still leaves the job ready
  // for another StartDoc. A page not yet ended is dropped, not sent.
  inDoc_ = false;
  inPage_ = false;
  return sink_.endDoc() ? 1 : SP_ERROR;
}

int PrintJob::AbortDoc() {
  if (!inDoc_) return SP_ERROR;
  inDoc_ = false;
  inPage_ = false;
  sink_.abortDoc();
  return 1;
}

}  // namespace ui
