// The print and print-setup common dialogs. The printer chosen is kept in the setup memory the
// program hands back on every call (`hDevMode`: device and port names, the sheet's metrics,
// copies); with PD_RETURNDC the result also carries a printer context: a print job on the
// chosen printer (page surface, metrics, StartDoc ... EndDoc). The host presents the dialogs;
// the owner is disabled meanwhile.
#pragma once

#include <memory>
#include <string>

#include "ui/draw/print_job.h"
#include "ui/base/win_types.h"

namespace ui {

enum : DWORD {
  PD_ALLPAGES = 0x0, PD_SELECTION = 0x1, PD_PAGENUMS = 0x2, PD_NOSELECTION = 0x4,
  PD_NOPAGENUMS = 0x8, PD_COLLATE = 0x10, PD_PRINTTOFILE = 0x20, PD_PRINTSETUP = 0x40,
  PD_RETURNDC = 0x100, PD_RETURNDEFAULT = 0x400, PD_USEDEVMODECOPIES = 0x40000,
};

// The setup memory: what was chosen last.
struct PrinterSetup {
  std::string deviceName;
  std::string portName;  // "FILE:" when printing to a file
  PrinterMetrics metrics;
  int copies = 1;
};

// A printer context: the pages of its job go to the chosen printer.
class PrinterDC {
 public:
  PrinterDC(const PrinterSetup& setup, std::shared_ptr<PrintSink> sink)
      : setup_(setup), sink_(std::move(sink)), job_(setup.metrics, *sink_) {}
  PrintJob& job() { return job_; }
  DC& dc() { return job_.dc(); }
  const PrinterSetup& setup() const { return setup_; }

 private:
  PrinterSetup setup_;
  std::shared_ptr<PrintSink> sink_;
  PrintJob job_;
};

struct PRINTDLG {
  DWORD lStructSize = 66;
  HWND hwndOwner = 0;
  std::shared_ptr<PrinterSetup> hDevMode;  // kept by the program between calls; reset to free
  std::shared_ptr<PrinterDC> hDC;          // with PD_RETURNDC
  DWORD Flags = 0;
  WORD nFromPage = 0xFFFF;
  WORD nToPage = 0xFFFF;
  WORD nMinPage = 0;
  WORD nMaxPage = 0;
  WORD nCopies = 1;
  // The file offered for printing to a file while no printer was chosen and the system has no
  // printer queue (the host's own offer when empty).
  std::string outputFile;
};

// TRUE when the user chose OK: hDevMode holds the printer, and with PD_RETURNDC (not in the
// setup dialog) hDC the context; FALSE for Cancel, and when the chosen printer cannot be opened
// for a context (hDC stays empty).
BOOL PrintDlg(PRINTDLG* pd);

}  // namespace ui
