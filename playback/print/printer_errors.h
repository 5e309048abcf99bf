// The printer error codes of both kinds of printing and the texts the Print command shows
// for them.
#pragma once

#include <string>

namespace kx::pb {

enum PrinterError : int {
  kPrintOk = 0,
  kPrintLockFailed = 96,
  kPrintNoPrinter = 97,
  kPrintStretchFailed = 98,
  kPrintStartDocFailed = 99,
  kPrintAbortProcFailed = 100,
  kPrintNextBandFailed = 101,
  kPrintNewFrameFailed = 102,
  kPrintEndDocFailed = 103,
  kPrintInvalidHandle = 104,
  kPrintTooLarge = 105,
};

// The text of a non-zero result: 99 names the system error number; 96 to 105 have their own
// texts; anything else is "Undefined Error!". Printing to a file (`outputFile` not empty), 99
// also says which file could not be written and why.
std::string PrinterErrorText(int code, int systemError = 0, const std::string& outputFile = {});

}  // namespace kx::pb
