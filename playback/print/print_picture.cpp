// One page per copy of a captured picture, with the progress dialog and Cancel.
#include "playback/print/print_picture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "playback/print/print_geometry.h"
#include "playback/print/printer_errors.h"
#include "ui/draw/draw_rop.h"

namespace kx::pb {
namespace {

// Prints a picture as a one-page document per copy. PrintDib computes the output rectangle once
// and passes it to PrintDibBand as both output and band, so the whole picture goes out in a single
// stretch. The owner is disabled and the dialog opened before the first document, and every return
// after that goes through one lambda that undoes both.
int Nearest(double v) { return static_cast<int>(std::lround(v)); }

// An unset callback is skipped, so a caller can leave out those it has no use for.
void Call(const std::function<void(bool)>& f, bool v) { if (f) f(v); }
void Call(const std::function<void(const std::string&)>& f, const std::string& v) { if (f) f(v); }
void Call(const std::function<void()>& f) { if (f) f(); }

}  // namespace

std::string PrintingLine(const std::string& documentName) {
  return "Printing '" + documentName.substr(0, 31) + "'";
}

int PrintDibBand(ui::DC& dc, const ui::Rect& output, const ui::Rect& band, const ui::PackedDib& picture) {
  const int pw = picture.width();
  const int ph = picture.height();
  if (pw <= 0 || ph <= 0 || output.isEmpty()) return kPrintStretchFailed;
  const ui::Rect part{std::max(output.left, band.left), std::max(output.top, band.top),
                      std::min(output.right, band.right), std::min(output.bottom, band.bottom)};
  // A band that misses the output has nothing to copy, which counts as success.
  if (part.isEmpty()) return kPrintOk;
  const double fx = double(output.width()) / pw;
  const double fy = double(output.height()) / ph;
  const int sx = Nearest((part.left - output.left) / fx);
  const int c = Nearest((part.top - output.top) / fy);
  const int sh = Nearest(c + part.height() / fy) - c;
  const int sw = Nearest(sx + part.width() / fx) - sx;
  // Source rows count from the picture's bottom, so the offset from the top is turned over. With
  // 200 picture rows on 400 output rows, a band over rows 100 to 200 gives c = 50, sh = 50 and sy
  // = 100.
  const int sy = ph - c - sh;
  const int rows = ui::StretchDIBits(dc, part.left, part.top, part.width(), part.height(), sx, sy, sw, sh,
                                     picture, ui::DIB_RGB_COLORS, ui::SRCCOPY);
  return rows > 0 ? kPrintOk : kPrintStretchFailed;
}

int PrintDib(ui::PrinterDC* printer, const ui::PackedDib* picture, int fit, int xFactor, int yFactor,
             const std::string& documentName, PrintProgress& progress, int* systemError) {
  if (!picture || picture->empty()) return kPrintInvalidHandle;
  if (!printer) return kPrintNoPrinter;
  ui::PrintJob& job = printer->job();
  const ui::Rect output = ComputePrintRect(job.metrics(), fit, picture->width(), picture->height(),
                                           xFactor, yFactor);
  Call(progress.enableOwner, false);
  Call(progress.open, PrintingLine(documentName));
  const auto cancelled = [&] { return progress.cancelled && progress.cancelled(); };
  // The abort procedure returns true to go on printing, hence the negation.
  job.SetAbortProc([&] { return !cancelled(); });
  const auto finish = [&](int code) {
    // The owner is enabled before the dialog closes; closing it first could activate some other
    // window.
    Call(progress.enableOwner, true);
    Call(progress.close);
    return code;
  };
  // The dialog stays up for every copy; Cancel ends this document and the ones still to come.
  const int copies = std::max(printer->setup().copies, 1);
  for (int copy = 0; copy < copies; ++copy) {
    if (cancelled()) return finish(kPrintOk);
    if (job.StartDoc(documentName) <= 0) {
      // Read before finish runs the callbacks, which could change errno.
      if (systemError) *systemError = errno;
      return finish(kPrintStartDocFailed);
    }
    Call(progress.status, "Sending bitmap to printer...");
    int code = kPrintOk;
    if (job.StartPage() <= 0) {
      code = kPrintNewFrameFailed;
    } else {
      code = PrintDibBand(job.dc(), output, output, *picture);
      // The page is ended even after a failed stretch, and the earlier error is the one kept.
      if (job.EndPage() <= 0 && code == kPrintOk) code = kPrintNewFrameFailed;
    }
    // Tested before the code, so an error that comes together with Cancel is not reported.
    if (cancelled()) {
      job.AbortDoc();  // the printer abandons the page and the document; nothing is reported
      return finish(kPrintOk);
    }
    if (code != kPrintOk) {
      job.AbortDoc();
      return finish(code);
    }
    if (job.EndDoc() <= 0) return finish(kPrintEndDocFailed);
  }
  return finish(kPrintOk);
}

}  // namespace kx::pb
