// The scan helper's work, over the driver library's exports.
//
// Contract with the driver library (serial build):
//   - started by an active kx_open with the library's file name as its argument; it loads that
//     library and takes its own copy of the port with kx_sopen;
//   - waits on KXDevSem1; each time it is woken it looks at the shared state: when a scan is
//     running (scanningState 2) it reads the link, under CirchdMutex for every read, and decodes
//     scans into the input buffer kxInpBuf (putibficx / incibfwct) with the data mask of the
//     start's identification (GetResolutionMask, read once the start released CirchdMutex),
//     until the scan stops
//     (scanningState no longer 2, or the input buffer no longer takes part in a driver-run
//     scan); it then answers on KXDevSem2 and waits again;
//   - our choice where the contract is silent: when no scan starts within a second of being
//     woken, the wake-up was kx_close's; the helper closes its copy of the port (so that the
//     port is free when kx_close returns), answers on KXDevSem2 and ends. When the process that
//     opened the device (slot 0) ends without closing it, the helper closes its port and ends
//     too, whether it waits or scans.
#pragma once

#include <cstdint>
#include <string>

#include "helpers/scan_helper/input_buffer_scan.h"
#include "platform/partner_watch.h"

namespace kx::scanhelper {

// The library exports the helper uses.
struct HelperExports {
  uint32_t (*kx_sopen)() = nullptr;
  int32_t (*kx_sclose)() = nullptr;
  uint32_t (*WaitForKXDevSem1)() = nullptr;
  int32_t (*ReleaseKXDevSem2)() = nullptr;
  uint32_t (*WaitForCirchdMutex)() = nullptr;
  uint32_t (*ReleaseCirchdMutex)() = nullptr;
  uint32_t (*ReadCommBlock)(uint8_t*, uint32_t) = nullptr;
  int16_t (*getscanng)() = nullptr;
  InputBufferExports inputBuffer;
  uint16_t (*kxgetinplen)() = nullptr;
  uint32_t (*kx_get_data_mode)() = nullptr;   // the open's mode word: the device code letter
  uint32_t (*GetResolutionMask)() = nullptr;  // the identification's mask
};

// Exit codes: 0 after kx_close's wake-up, 1 when the library's exports or the port are
// missing, kExitOpenerEnded when the process that opened the device ended without closing it.
inline constexpr int kExitOpenerEnded = 3;
int RunScanHelper(const HelperExports& x, const std::string& inputBufferName, const plat::PartnerWatch& opener);

// Mask of the data bits in the first byte of each word, as the acquisition server decodes
// them: 15 bits for the 91x family; the identification's mask (identified, the driver's
// GetResolutionMask) for the other families that identify themselves; 13 bits for the rest.
uint8_t ScanDataMask(uint8_t codeLetter, uint8_t identified);

}  // namespace kx::scanhelper
