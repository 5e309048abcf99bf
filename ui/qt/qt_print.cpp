// Qt print sinks: PDF file through QPdfWriter, printer queue through QPrinter.
#include "ui/qt/qt_print.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace ui {

// Sends page surfaces through one QPainter to a PDF writer or a printer, as chosen by the factory
// function that made the sink. startDoc creates the device and begins painting, page draws one
// surface per sheet, and endDoc or abortDoc ends the painter before releasing the device. A sink
// can then be started again, because the target is kept.
struct QtPrintSink::Impl {
  bool pdf = true;
  std::string target;  // PDF path or printer name
  std::unique_ptr<QPdfWriter> writer;
  std::unique_ptr<QPrinter> printer;
  // Declared after both devices so that it is destroyed before the one it paints on.
  std::unique_ptr<QPainter> painter;
  PrinterMetrics metrics;
  int pages = 0;

  QPagedPaintDevice* device() {
    return writer ? static_cast<QPagedPaintDevice*>(writer.get()) : printer.get();
  }
};

std::unique_ptr<QtPrintSink> QtPrintSink::toPdfFile(const std::string& path) {
  std::unique_ptr<QtPrintSink> s(new QtPrintSink());
  s->d_ = std::make_unique<Impl>();
  s->d_->pdf = true;
  s->d_->target = path;
  return s;
}

std::unique_ptr<QtPrintSink> QtPrintSink::toPrinter(const std::string& printerName) {
  std::unique_ptr<QtPrintSink> s(new QtPrintSink());
  s->d_ = std::make_unique<Impl>();
  s->d_->pdf = false;
  s->d_->target = printerName;
  return s;
}

QtPrintSink::~QtPrintSink() {
  if (d_ && d_->painter) d_->painter->end();
}

bool QtPrintSink::startDoc(const std::string& name, const PrinterMetrics& m) {
  Impl& d = *d_;
  d.metrics = m;
  d.pages = 0;
  // Pixels divided by dots per inch give inches: 2550 by 3300 at 300 is 8.5 by 11. Both
  // resolutions must be nonzero.
  const QPageSize size(QSizeF(double(m.physicalWidth) / m.logPixelsX, double(m.physicalHeight) / m.logPixelsY),
                       QPageSize::Inch, QString(), QPageSize::ExactMatch);
  // Margins are zero because page() adds the printable offset itself; a margin here would shift
  // the image twice.
  const QPageLayout layout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  if (d.pdf) {
    d.writer = std::make_unique<QPdfWriter>(QString::fromStdString(d.target));
    d.writer->setTitle(QString::fromStdString(name));
    d.writer->setCreator(QStringLiteral("kx"));
    d.writer->setResolution(m.logPixelsX);
    d.writer->setPageLayout(layout);
  } else {
    d.printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!d.target.empty()) d.printer->setPrinterName(QString::fromStdString(d.target));
    d.printer->setDocName(QString::fromStdString(name));
    d.printer->setResolution(m.logPixelsX);
    d.printer->setFullPage(true);
    d.printer->setPageLayout(layout);
  }
  d.painter = std::make_unique<QPainter>();
  // Fails when the device cannot be painted on, for example when the PDF file cannot be opened for
  // writing.
  if (!d.painter->begin(d.device())) return false;
  // Pages are sent as they are: no lossy image compression, no smoothing.
  d.painter->setRenderHint(QPainter::LosslessImageRendering, true);
  d.painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  return true;
}

bool QtPrintSink::page(const Surface& page) {
  Impl& d = *d_;
  if (!d.painter || !d.painter->isActive()) return false;
  // Beginning the painter already opened the first sheet, so a new one is requested only from the
  // second page on.
  if (d.pages > 0 && !d.device()->newPage()) return false;
  ++d.pages;
  d.painter->setRenderHint(QPainter::LosslessImageRendering, true);
  QImage image;
  if (page.isMono()) {
    image = QImage(page.width(), page.height(), QImage::Format_RGB32);
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) image.setPixel(x, y, 0xFF000000u | page.pixel(x, y));
  } else {
    // This image borrows the surface's pixels without copying them, so the surface must stay alive
    // while it is drawn.
    image = QImage(reinterpret_cast<const uchar*>(page.data32()), page.width(), page.height(),
                   page.strideBytes(), QImage::Format_RGB32);
  }
  // Device pixels of the painter are the printer's pixels: one page pixel per device pixel.
  const double scale = double(d.device()->logicalDpiX()) / d.metrics.logPixelsX;
  // A device at 600 dots per inch and a surface at 300 give a scale of 2, which also applies to
  // the offset. Save and restore keep it from building up over pages.
  d.painter->save();
  d.painter->scale(scale, scale);
  d.painter->drawImage(QPoint(d.metrics.offsetX, d.metrics.offsetY), image);
  d.painter->restore();
  return true;
}

bool QtPrintSink::endDoc() {
  Impl& d = *d_;
  if (!d.painter) return false;
  // Ending the painter completes the output, so its result is taken before the device is released.
  const bool ok = d.painter->end();
  d.painter.reset();
  d.writer.reset();
  d.printer.reset();
  return ok;
}

void QtPrintSink::abortDoc() {
  Impl& d = *d_;
  // The job is aborted while the painter is still active, before ending it could complete the
  // document.
  if (d.printer) d.printer->abort();
  if (d.painter) d.painter->end();
  d.painter.reset();
  d.writer.reset();
  d.printer.reset();
}

}  // namespace ui
