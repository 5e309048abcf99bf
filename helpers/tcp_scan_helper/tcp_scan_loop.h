// The TCP scan helper's work, over the driver library's exports.
//
// Contract with the TCP build of the driver library:
//   - started by ExecKXScan80 (from kx_open) with the library's path as its argument; it loads
//     that library and takes the socket with kx_sopen each time it is woken;
//   - waits on KXDevSem1; woken with an application scan running (scanningState 2) it reads the
//     stream, under CirchdMutex for every block, and decodes it into the disk buffer kxDskBuf
//     (write index, wrap counter, arm index, flag bits) with the acquisition server's stream
//     decoder, keeping the recording's .KVE side file with the server's bookkeeping; woken for a
//     driver-run scan (kx_start_scan with the input buffer taking part) it decodes the stream
//     into the input buffer kxInpBuf as the serial build's helper does; when the scan stops
//     (scanningState no longer 2, or the input buffer no longer takes part) it drops its socket
//     and answers on KXDevSem2;
//   - our choice where the contract is silent: while a recording is acquired it takes from the
//     socket only what the ring has room for up to armIndex, so that scans wait in the socket for
//     a held-up disk writer instead of being dropped (dropped and counted only once the socket's
//     receive buffer is full too); woken with no scan running, the wake-up was
//     kx_close's: it answers on KXDevSem2 and ends. When the link fails under it (a read
//     error), it drops its socket and waits on KXDevSem1 for the driver's restart, which hands
//     over the new socket before it releases the semaphore; woken then with no scan running, it
//     answers and ends as above. A link on which nothing comes for the high half of ThreshSec in
//     seconds while the ring has room (a cable pulled, an instrument that hangs: no read fails)
//     is given up the same way, since a scanning instrument streams without pause. When the process that opened the device (slot 0) ends without
//     closing it, the helper drops its socket and ends, whether it waits or reads.
#pragma once

#include <cstdint>
#include <string>

#include "helpers/scan_helper/input_buffer_scan.h"
#include "platform/partner_watch.h"

namespace kx::tcpscan {

struct HelperExports {
  uint32_t (*kx_sopen)() = nullptr;
  void (*kx_sclose)() = nullptr;
  uint32_t (*WaitForKXDevSem1)() = nullptr;
  int32_t (*ReleaseKXDevSem2)() = nullptr;
  uint32_t (*WaitForCirchdMutex)() = nullptr;
  uint32_t (*ReleaseCirchdMutex)() = nullptr;
  int32_t (*ReadCommBlock)(uint8_t*, uint32_t) = nullptr;
  int32_t (*GetWinRTHandle)() = nullptr;
  int16_t (*getscanng)() = nullptr;
  uint8_t* (*gdbfad)() = nullptr;
  uint16_t (*kxgetinplen)() = nullptr;
  uint16_t* (*getinlst)() = nullptr;
  uint8_t* (*GetAcqMethods)() = nullptr;
  uint8_t* (*getcalbf)() = nullptr;
  int16_t (*GetRMSAvgSmp)() = nullptr;
  int16_t (*GetF2VWinSmp)() = nullptr;
  int32_t (*GetF2VTrig)() = nullptr;
  uint32_t (*GetResolutionMask)() = nullptr;
  uint32_t (*getThreshSec)() = nullptr;
  scanhelper::InputBufferExports inputBuffer;
};

bool Complete(const HelperExports& x);

// Device code of a TCP instance from its code (second digit above '3': 91x, 'G' below '7',
// else 'I'; otherwise T0 ':').
uint8_t DeviceCodeOfInstance(const std::string& instanceCode);

// Exit codes: 0 after kx_close's wake-up, 1 when the library's exports are missing,
// scanhelper::kExitOpenerEnded when the process that opened the device ended without closing it.
int RunTcpScanHelper(const HelperExports& x, const std::string& instanceCode,
                     const plat::PartnerWatch& opener);

}  // namespace kx::tcpscan
