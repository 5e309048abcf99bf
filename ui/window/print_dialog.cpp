// The print dialogs through the host: the request from the record, the answer into the setup
// memory, and the printer context on the chosen printer.
#include "ui/window/print_dialog.h"

#include "ui/window/host.h"
#include "ui/window/host_request.h"
#include "ui/window/modal_owner.h"

namespace ui {
namespace {

// Carries a PRINTDLG through the host's modal print dialog and back. RequestOf copies the record
// into a request, PrintDlg waits for the answer with the owner disabled, then writes the choice
// into the record and opens a printer context if one was asked for.
PrintDialogRequest RequestOf(const PRINTDLG& pd, HWND owner) {
  PrintDialogRequest r;
  r.owner = owner;
  r.setupOnly = (pd.Flags & PD_PRINTSETUP) != 0;
  r.returnDefault = (pd.Flags & PD_RETURNDEFAULT) != 0;
  if (pd.hDevMode) {
    r.deviceName = pd.hDevMode->deviceName;
    r.portName = pd.hDevMode->portName;
  }
  r.outputFile = pd.outputFile;
  r.copies = pd.nCopies ? pd.nCopies : 1;
  r.pageNumbers = !(pd.Flags & PD_NOPAGENUMS);
  r.fromPage = pd.nFromPage;
  r.toPage = pd.nToPage;
  r.minPage = pd.nMinPage;
  r.maxPage = pd.nMaxPage;
  return r;
}

}  // namespace

BOOL PrintDlg(PRINTDLG* pd) {
  if (!pd) return FALSE;
  // Dropped before asking, so after a cancel the record holds no context from an earlier call,
  // while hDevMode keeps the previous choice.
  pd->hDC.reset();
  std::optional<PrintDialogResult> answer;
  {
    // This block's end enables the owner again before the answer is handled.
    ModalOwner modalOwner(pd->hwndOwner);
    PrintDialogRequest request = RequestOf(*pd, modalOwner.window());
    answer = AskHostModal<PrintDialogResult>([&](std::function<void(PrintDialogResult)> done) {
      CurrentHost().showPrintDialog(request, std::move(done));
    });
  }
  if (!answer || !answer->ok) return FALSE;
  // A new object replaces the old setup, so other holders of the earlier pointer see no change.
  pd->hDevMode = std::make_shared<PrinterSetup>(
      PrinterSetup{answer->deviceName, answer->portName, answer->metrics, std::max(answer->copies, 1)});
  pd->nCopies = static_cast<WORD>(pd->hDevMode->copies);
  if (answer->pageRange) {
    pd->Flags |= PD_PAGENUMS;
    pd->nFromPage = static_cast<WORD>(answer->fromPage);
    pd->nToPage = static_cast<WORD>(answer->toPage);
  } else {
    pd->Flags &= ~DWORD{PD_PAGENUMS};
  }
  if ((pd->Flags & PD_RETURNDC) && !(pd->Flags & PD_PRINTSETUP)) {
    std::shared_ptr<PrintSink> sink = CurrentHost().openPrinter(*answer);
    // The new setup and page range stay in the record even on this failure.
    if (!sink) return FALSE;
    pd->hDC = std::make_shared<PrinterDC>(*pd->hDevMode, std::move(sink));
  }
  return TRUE;
}

}  // namespace ui
