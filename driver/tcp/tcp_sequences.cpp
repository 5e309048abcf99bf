// Stop, start, scan list, versions, identification and calibration over the TCP link; the reads
// and the scan-list commands are those the serial build makes (driver/link/device_reads.h).
#include "driver/tcp/tcp_sequences.h"

#include <cstdio>
#include <cstring>

#include "driver/link/device_reads.h"
#include "driver/link/family_flags.h"
#include "driver/tcp/tcp_link.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

using family::Has;
using family::Set;

constexpr uint8_t kNul = 0;

// Exactly one byte sent counts as success. The callers below ignore the result, so a NUL that did
// not go out shows only in the outcome of the exchange that follows it.
int SendNul(drv::SharedDriverBlock& b) { return SendWithReconnect(b, &kNul, 1) == 1 ? kOk : kFailed; }

}  // namespace

void SetFamilyFromInstance(drv::SharedDriverBlock& b, const char instanceCode[4]) {
  // All flags are cleared first, so a second call for another instance leaves none of the earlier
  // family behind.
  for (auto& flag : b.deviceFamily) flag = 0;
  Set(b, family::kBase, true);
  // The digit is compared as a character: '3' gives T0 and ':', '4' gives 91x and 'G', '7' gives
  // 91x and 'I'.
  const char digit = instanceCode[1];
  if (digit > '3') {
    Set(b, family::k91x, true);
    const bool extended = digit >= '7';
    Set(b, family::kExtendedCalibration, extended);
    b.codeLetter = extended ? 'I' : 'G';
  } else {
    Set(b, family::kT0, true);
    b.codeLetter = ':';
  }
  b.secondLetter = 'Z';
}

int StopSequence(drv::SharedDriverBlock& b) {
  SendNul(b);
  if (family::StopsWithT0(b)) return cmd469(b, 'T', '0', 3);
  plat::Sleep(100);
  return cmd469(b, 'S', '0', 0);
}

int ScanListDownload(drv::SharedDriverBlock& b) { return link::DownloadScanList(link::ThisLink(), b); }

int sukx469(drv::SharedDriverBlock& b, uint8_t startChar) {
  // -1 stays apart from kFailed because kx_start_scan turns a negative result into KX_RESET_ERROR
  // and a positive one into KX_COMMUNICATION_ERROR.
  if (StopSequence(b) != kOk) return -1;
  SendNul(b);
  plat::Sleep(100);
  if (ScanListDownload(b) != kOk) return kFailed;
  // The array has no terminator, hence the explicit length 2 below; the '1' from kx_start_scan
  // makes this "S1".
  const char start[2] = {'S', static_cast<char>(startChar)};
  if (SendAndVerify(b, std::string_view(start, 2)) != kOk) return kFailed;
  // The start tick is taken only once the start command was verified; a failed start leaves the
  // earlier value.
  b.beginTickCount = plat::GetTickCount();
  b.inputScanActive = 1;
  return kOk;
}

int32_t IdentifyAndCalibrate(drv::SharedDriverBlock& b) {
  if (StopSequence(b) != kOk) return 3;
  link::DeviceLink& x = link::ThisLink();
  if (link::ReadVersions(x, b) != kOk) return 2;
  if (SendAndVerify(b, "C01") != kOk) return 2;
  SendNul(b);
  plat::Sleep(100);
  if (link::Identify(x, b) != kOk) return 2;
  if (link::ReadListFamilyCalibration(x, b) != kOk) return 5;
  return 0;
}

}  // namespace kx::tcp
