// The Qt host's print and print-setup dialogs (QPrintDialog at 300 dots per inch) and the sink
// for the printer chosen in them: a printer queue, or a PDF file when printing to a file.
#pragma once

#include <functional>
#include <memory>

#include "ui/window/host.h"

class QWidget;

namespace ui {

void ShowQtPrintDialog(QWidget* owner, const PrintDialogRequest& request,
                       std::function<void(PrintDialogResult)> done);
std::shared_ptr<PrintSink> OpenQtPrinter(const PrintDialogResult& printer);

}  // namespace ui
