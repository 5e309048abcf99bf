// Printer error texts.
#include "playback/print/printer_errors.h"

#include <system_error>

namespace kx::pb {

// Chooses the text by the code alone, except for kPrintStartDocFailed, which also uses the system
// error and the output file. kPrintOk has no case and would give "Undefined Error!", so success
// has to be ruled out before the call.
std::string PrinterErrorText(int code, int systemError, const std::string& outputFile) {
  switch (code) {
    case kPrintLockFailed: return "Error locking memory!";
    case kPrintNoPrinter: return "No printer has been successfully set up.";
    case kPrintStretchFailed: return "StretchDIBits() failed!";
    case kPrintStartDocFailed: {
      std::string text = "Printer: StartDoc failed! Code = " + std::to_string(systemError) + ".";
      if (!outputFile.empty()) {
        // generic_category reads the number as an errno value, which is what PrintDib stores in
        // systemError.
        text += "\nCannot write " + outputFile + " (" + std::generic_category().message(systemError) + ").";
      }
      return text;
    }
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
