// Qt print dialogs: the request set on a QPrinter and a QPrintDialog, the answer read back
// with the sheet's metrics at the resolution the page surfaces use.
#include "ui/qt/qt_print_dialog.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include "ui/qt/qt_print.h"

namespace ui {
namespace {

constexpr int kDotsPerInch = 300;

PrinterMetrics MetricsOf(const QPrinter& printer) {
  PrinterMetrics m;
  QRect full = printer.pageLayout().fullRectPixels(kDotsPerInch);
  QRect paint = printer.pageLayout().paintRectPixels(kDotsPerInch);
  m.logPixelsX = m.logPixelsY = kDotsPerInch;
  m.physicalWidth = full.width();
  m.physicalHeight = full.height();
  m.horzRes = paint.width();
  m.vertRes = paint.height();
  m.offsetX = paint.left();
  m.offsetY = paint.top();
  return m;
}

PrintDialogResult AnswerOf(QPrinter& printer, bool pageRange) {
  PrintDialogResult r;
  r.ok = true;
  bool toFile = !printer.outputFileName().isEmpty();
  r.deviceName = (toFile ? printer.outputFileName() : printer.printerName()).toStdString();
  r.portName = toFile ? kFilePort : r.deviceName;
  r.metrics = MetricsOf(printer);
  r.copies = printer.copyCount();
  r.pageRange = pageRange && printer.printRange() == QPrinter::PageRange;
  r.fromPage = printer.fromPage();
  r.toPage = printer.toPage();
  return r;
}

}  // namespace

void ShowQtPrintDialog(QWidget* owner, const PrintDialogRequest& request,
                       std::function<void(PrintDialogResult)> done) {
  auto* printer = new QPrinter(QPrinter::ScreenResolution);
  printer->setResolution(kDotsPerInch);
  // The printer chosen last is offered again; printing to a file names the file, not a queue.
  if (request.portName == kFilePort)
    printer->setOutputFileName(QString::fromStdString(request.deviceName));
  else if (!request.deviceName.empty())
    printer->setPrinterName(QString::fromStdString(request.deviceName));
  else if (!request.outputFile.empty() && QPrinterInfo::availablePrinters().isEmpty())
    // Without a printer queue the dialog prints to a file; left to itself it would offer a bare
    // folder on some platforms.
    printer->setOutputFileName(QString::fromStdString(request.outputFile));
  printer->setCopyCount(std::max(request.copies, 1));
  if (request.returnDefault) {
    bool any = !QPrinterInfo::defaultPrinter().isNull();
    PrintDialogResult r = any ? AnswerOf(*printer, false) : PrintDialogResult{};
    delete printer;
    done(r);
    return;
  }
  auto* dialog = new QPrintDialog(printer, owner);
  dialog->setWindowTitle(request.setupOnly ? QStringLiteral("Print Setup") : QStringLiteral("Print"));
  dialog->setOption(QAbstractPrintDialog::PrintPageRange, request.pageNumbers && !request.setupOnly);
  if (request.pageNumbers && request.maxPage > 0) dialog->setMinMax(request.minPage, request.maxPage);
  bool pageNumbers = request.pageNumbers;
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, printer, done, pageNumbers](int result) {
    PrintDialogResult r;
    if (result == QDialog::Accepted) r = AnswerOf(*printer, pageNumbers);
    dialog->deleteLater();
    delete printer;
    done(r);
  });
  dialog->open();
}

std::shared_ptr<PrintSink> OpenQtPrinter(const PrintDialogResult& printer) {
  if (printer.portName == kFilePort) return QtPrintSink::toPdfFile(printer.deviceName);
  return QtPrintSink::toPrinter(printer.deviceName);
}

}  // namespace ui
