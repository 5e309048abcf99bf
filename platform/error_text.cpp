// Message texts of the error codes the platform layer reports.
#include "platform/error_text.h"

#include <algorithm>
#include <iterator>

namespace plat {
namespace {

// One row of the lookup table. The rows are constant data built at compile time, so
// SystemErrorText can search them from any thread without a lock or any set-up.
struct ErrorText {
  // The search key. Codes must rise from row to row, because the binary search discards half of
  // the remaining rows at each step: a row added out of order could be missed, or could hide its
  // neighbours. If a code appeared twice, the first of its rows would be found.
  DWORD code;
  // Points to a string literal, so nothing has to be freed. The text is handed out as it stands:
  // the %1 in the row for 193 is not replaced by a file name.
  const char* text;
};

// Sorted by code.
constexpr ErrorText kTexts[] = {
    {0, "The operation completed successfully."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {31, "A device attached to the system is not functioning."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33, "The process cannot access the file because another process has locked a portion of the file."},
    {38, "Reached the end of the file."},
    {39, "The disk is full."},
    {50, "The request is not supported."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {109, "The pipe has been ended."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {206, "The filename or extension is too long."},
    {232, "The pipe is being closed."},
    {288, "Attempt to release mutex not owned by caller."},
    {298, "Too many posts were made to a semaphore."},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request."},
    {997, "Overlapped I/O operation is in progress."},
    {1450, "Insufficient system resources exist to complete the requested service."},
    {1460, "This operation returned because the timeout period expired."},
    {10004, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {10013, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {10022, "An invalid argument was supplied."},
    {10035, "A non-blocking socket operation could not be completed immediately."},
    {10038, "An operation was attempted on something that is not a socket."},
    {10048, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {10049, "The requested address is not valid in its context."},
    {10050, "A socket operation encountered a dead network."},
    {10051, "A socket operation was attempted to an unreachable network."},
    {10053, "An established connection was aborted by the software in your host machine."},
    {10054, "An existing connection was forcibly closed by the remote host."},
    {10057, "A request to send or receive data was disallowed because the socket is not connected."},
    {10060, "A connection attempt failed because the connected party did not properly respond after a period of time, or established connection failed because connected host has failed to respond."},
    {10061, "No connection could be made because the target machine actively refused it."},
    {10065, "A socket operation was attempted to an unreachable host."},
    {10093, "Either the application has not called WSAStartup, or WSAStartup failed."},
    {11001, "No such host is known."},
};

}  // namespace

// Works on the code it is given and neither reads nor changes the thread's last error. The result
// is a copy that the caller owns, and it is never empty, since codes without a row get a generated
// text.
std::string SystemErrorText(DWORD code) {
  // One past the last row. The search returns it for codes above the highest one listed, 11001.
  const auto* end = std::end(kTexts);
  // Finds the first row whose code is not below the wanted one. The comparison takes the row first
  // and the plain code second, the order in which lower_bound passes them.
  const auto* found = std::lower_bound(std::begin(kTexts), end, code,
                                       [](const ErrorText& e, DWORD c) { return e.code < c; });
  // The end test must come first, since there is no row to read there. The equality test is needed
  // because the search also stops at the next higher code: 7 has no row and lands on the one for
  // 8, whose text would be wrong.
  if (found != end && found->code == code) return found->text;
  // Keeps the number visible for codes without a row: 7 gives "Unknown error 7."
  return "Unknown error " + std::to_string(code) + ".";
}

}  // namespace plat
