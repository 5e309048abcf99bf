// Waiting, scanning into the input buffer, answering and quitting.
#include "helpers/scan_helper/scan_helper_loop.h"

#include <vector>

#include "common/device_codes.h"
#include "helpers/scan_helper/input_buffer_scan.h"
#include "helpers/scan_helper/helper_startup.h"
#include "platform/ticks.h"

namespace kx::scanhelper {
namespace {

constexpr uint32_t kStartWaitMs = 1000;
constexpr uint32_t kPollMs = 5;

bool Scanning(const HelperExports& x) { return x.getscanng() == 2; }

// Waits for the scan a wake-up announced; false when none starts (the device is closing).
bool ScanStarts(const HelperExports& x) {
  for (uint32_t waited = 0; waited < kStartWaitMs; waited += kPollMs) {
    if (Scanning(x)) return true;
    plat::Sleep(kPollMs);
  }
  return Scanning(x);
}

void RunScan(const HelperExports& x, const std::string& inputBufferName, const plat::PartnerWatch& opener) {
  const bool driverRun = InputBufferScan::TakesPart(x.inputBuffer);
  // kx_start_scan identifies the instrument under the ring mutex: its result is read once the
  // mutex is free.
  x.WaitForCirchdMutex();
  const uint8_t mask = ScanDataMask(modeWordCode(x.kx_get_data_mode()),
                                    static_cast<uint8_t>(x.GetResolutionMask()));
  const uint16_t words = x.kxgetinplen();
  x.ReleaseCirchdMutex();
  InputBufferScan scan(x.inputBuffer, inputBufferName, mask, words);
  std::vector<uint8_t> bytes(4096);
  while (Scanning(x) && (!driverRun || InputBufferScan::TakesPart(x.inputBuffer)) && !opener.ended()) {
    x.WaitForCirchdMutex();
    uint32_t got = x.ReadCommBlock(bytes.data(), static_cast<uint32_t>(bytes.size()));
    if (got > 0) scan.feed({bytes.data(), got});
    x.ReleaseCirchdMutex();
    if (got == 0) plat::Sleep(kPollMs);
  }
}

}  // namespace

uint8_t ScanDataMask(uint8_t codeLetter, uint8_t identified) {
  const DeviceCodeInfo* info = findDeviceCode(codeLetter);
  const uint8_t families = info ? info->families : 0;
  if (families & DeviceFamily::series91x) return 0xFE;
  if (families & DeviceFamily::base) return identified;
  return 0xF8;
}

int RunScanHelper(const HelperExports& x, const std::string& inputBufferName, const plat::PartnerWatch& opener) {
  if (!x.kx_sopen || !x.WaitForKXDevSem1 || !x.ReleaseKXDevSem2 || !x.WaitForCirchdMutex || !x.ReleaseCirchdMutex ||
      !x.ReadCommBlock || !x.getscanng || !x.inputBuffer.complete() || !x.kxgetinplen || !x.kx_get_data_mode ||
      !x.GetResolutionMask)
    return 1;
  const bool havePort = x.kx_sopen() == 0;
  ServeWakeUps([&] { return opener.wait([&] { x.WaitForKXDevSem1(); }); }, x.ReleaseKXDevSem2, [&] {
    if (!ScanStarts(x)) {
      if (havePort && x.kx_sclose) x.kx_sclose();
      return false;
    }
    if (havePort) RunScan(x, inputBufferName, opener);
    while (Scanning(x) && InputBufferScan::TakesPart(x.inputBuffer) && !opener.ended()) plat::Sleep(kPollMs);
    return !opener.ended();
  });
  if (!opener.ended()) return havePort ? 0 : 1;
  // The process that opened the device is gone: the port goes with this helper.
  if (havePort && x.kx_sclose) x.kx_sclose();
  return kExitOpenerEnded;
}

}  // namespace kx::scanhelper
