// Printer error texts.
#include "playback/print/printer_errors.h"

namespace kx::pb {

std::string PrinterErrorText(int code, int systemError) {
  switch (code) {
    case kPrintLockFailed: return "Error locking memory!";
    case kPrintNoPrinter: return "No printer has been successfully set up.";
    case kPrintStretchFailed: return "StretchDIBits() failed!";
    case kPrintStartDocFailed:
      return "Printer: StartDoc failed! Code = " + std::to_string(systemError) + ".";
    case kPrintAbortProcFailed: return "Printer: SetAbortProc failed!";
    case kPrintNextBandFailed: return "Printer: NEXTBAND failed!";
    case kPrintNewFrameFailed: return "Printer: NEWFRAME failed!";
    case kPrintEndDocFailed: return "Printer: EndDoc failed!";
    case kPrintInvalidHandle: return "Invalid Handle";
    case kPrintTooLarge: return "Not enough memory to print window this large.";
    default: return "Undefined Error!";
  }
}

}  // namespace kx::pb
