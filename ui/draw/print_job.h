// Printing: page surfaces at a printer's resolution with its metrics, the printer raster font
// fitted to 80 columns, start/end of document and page, and an abort procedure asked between
// bands and pages. Finished pages go to a sink: the Qt host's PDF or printer sink, or memory
// for tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/draw/draw_dc.h"
#include "ui/draw/surface.h"

namespace ui {

struct PrinterMetrics {
  int horzRes = 2400;        // printable width, device pixels
  int vertRes = 3150;        // printable height
  int logPixelsX = 300;
  int logPixelsY = 300;
  int physicalWidth = 2550;  // whole sheet
  int physicalHeight = 3300;
  int offsetX = 75;          // printable area on the sheet
  int offsetY = 75;
  // A sheet of width x height inches at `dpi` with `margin` inches unprintable on each side.
  static PrinterMetrics sheet(double widthInches, double heightInches, int dpi, double marginInches);
};

class PrintSink {
 public:
  virtual ~PrintSink() = default;
  virtual bool startDoc(const std::string& name, const PrinterMetrics& m) = 0;
  virtual bool page(const Surface& page) = 0;
  virtual bool endDoc() = 0;
  virtual void abortDoc() {}
};

// Keeps the printed pages (tests, previews).
class MemoryPrintSink : public PrintSink {
 public:
  bool startDoc(const std::string& name, const PrinterMetrics&) override;
  bool page(const Surface& p) override;
  bool endDoc() override;
  void abortDoc() override { aborted = true; }
  std::string docName;
  std::vector<Surface> pages;
  int docsStarted = 0;
  int docsEnded = 0;
  bool aborted = false;
};

// The stock fixed-pitch printer font: the raster font with its cell scaled so that 80 columns
// fill the printable width (cell height keeps the 8 x 13 proportion).
std::shared_ptr<const Font> printerRasterFont(const PrinterMetrics& m, bool underline = false);
// The printer's device raster fonts, as a font enumeration lists them: the raster face at the
// pitches of 80, 96 and 133 columns across the printable width, widest first.
std::vector<std::shared_ptr<const Font>> printerRasterFonts(const PrinterMetrics& m);

// Results as the printer calls report them: > 0 success, SP_ERROR failure.
constexpr int SP_ERROR = -1;

class PrintJob {
 public:
  PrintJob(const PrinterMetrics& m, PrintSink& sink);

  const PrinterMetrics& metrics() const { return metrics_; }
  // The page device context: valid for the whole job, its surface cleared at each StartPage.
  DC& dc() { return *dc_; }
  Surface& page() { return page_; }

  // The abort procedure returns false to stop the job (Cancel pressed).
  void SetAbortProc(std::function<bool()> proc) { abortProc_ = std::move(proc); }
  // Asks the abort procedure (between bands); true while the job may go on.
  bool QueryContinue();
  bool aborted() const { return aborted_; }

  int StartDoc(const std::string& name);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();

 private:
  PrinterMetrics metrics_;
  PrintSink& sink_;
  Surface page_;
  std::unique_ptr<DC> dc_;
  std::function<bool()> abortProc_;
  bool inDoc_ = false;
  bool inPage_ = false;
  bool aborted_ = false;
};

}  // namespace ui
