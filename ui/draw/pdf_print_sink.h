// A print sink that writes the document to a PDF file without a toolkit: one page per page
// surface, the sheet the printer's metrics give, the surface placed at the printable offset as
// one image at the printer's resolution (8-bit RGB, deflated), so the file shows the printed
// pixels exactly. An aborted document leaves no file behind.
//
// File layout: header; per page a page object, its content stream (the image placed over the
// printable area) and the image; then the page tree, the catalogue, the document information
// (title, creator), the cross-reference table and the trailer.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "ui/draw/print_job.h"

namespace ui {

class PdfPrintSink : public PrintSink {
 public:
  explicit PdfPrintSink(std::string path) : path_(std::move(path)) {}
  ~PdfPrintSink() override;

  bool startDoc(const std::string& name, const PrinterMetrics& m) override;
  bool page(const Surface& page) override;
  bool endDoc() override;
  void abortDoc() override;

  const std::string& path() const { return path_; }

 private:
  // Starts object `number` at the current offset.
  void beginObject(int number);
  // Writes a stream object with its length.
  void streamObject(int number, const std::string& dictionary, const std::vector<std::uint8_t>& data);

  std::string path_;
  std::ofstream out_;
  std::string title_;
  PrinterMetrics metrics_;
  std::vector<std::uint64_t> offsets_;  // of objects 1, 2, ...; 0 for one not written yet
  std::vector<int> pages_;              // page object numbers
};

}  // namespace ui
