// Printing a picture of the window (the whole window, its client area or the graphic
// selection) on one page per copy, at the page width with its proportions kept or stretched
// over the page. The progress dialog is the caller's: it is shown once for the whole job,
// its Cancel stops the job and the remaining copies.
#pragma once

#include <functional>
#include <string>

#include "ui/draw/dib.h"
#include "ui/window/print_dialog.h"

namespace kx::pb {

// What the print job asks of the window while it runs.
struct PrintProgress {
  std::function<void(bool enabled)> enableOwner;     // the main window, disabled meanwhile
  std::function<void(const std::string&)> open;      // the dialog with its "Printing '%s'" line
  std::function<void(const std::string&)> status;    // its status line
  std::function<void()> close;
  std::function<bool()> cancelled;                   // Cancel was pressed (the abort check)
};

// "Printing '%s'" with the document name cut to 31 characters.
std::string PrintingLine(const std::string& documentName);

// Fills the part of `output` inside `band` from the matching part of the picture; 0, or 98
// when nothing could be copied.
int PrintDibBand(ui::DC& dc, const ui::Rect& output, const ui::Rect& band, const ui::PackedDib& picture);

// Prints `picture` on the printer the print dialog returned, one document per copy. 0, a
// printer error code, or 0 after Cancel (nothing is reported; no document is ended).
// `systemError` receives the number shown with error 99.
int PrintDib(ui::PrinterDC* printer, const ui::PackedDib* picture, int fit, int xFactor, int yFactor,
             const std::string& documentName, PrintProgress& progress, int* systemError = nullptr);

}  // namespace kx::pb
