// The Qt host's print sinks: page surfaces sent to a PDF file (QPdfWriter) or to a printer
// (QPrinter: a CUPS queue, or its own PDF output), each page at the printer's resolution with
// the page surface placed at the printable offset on the sheet.
#pragma once

#include <memory>
#include <string>

#include "ui/draw/print_job.h"

class QPagedPaintDevice;
class QPainter;

namespace ui {

class QtPrintSink : public PrintSink {
 public:
  // Writes the document to a PDF file.
  static std::unique_ptr<QtPrintSink> toPdfFile(const std::string& path);
  // Sends the document to a named printer queue (empty: the default printer).
  static std::unique_ptr<QtPrintSink> toPrinter(const std::string& printerName);
  ~QtPrintSink() override;

  bool startDoc(const std::string& name, const PrinterMetrics& m) override;
  bool page(const Surface& page) override;
  bool endDoc() override;
  void abortDoc() override;

 private:
  QtPrintSink() = default;
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
