// kx_open and kx_close of the serial build: port set-up, baud change, identification,
// calibration, the scan helper's start and end; and the setters the server uses.
#include <cstring>
#include <string>

#include "common/device_codes.h"
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/handshake.h"
#include "driver/core/helper_launch.h"
#include "driver/core/processor_pinning.h"
#include "driver/core/scan_helper_handshake.h"
#include "driver/link/device_link.h"
#include "driver/link/own_export.h"
#include "driver/serial/baud_rule.h"
#include "driver/serial/device_sequences.h"
#include "driver/link/family_flags.h"
#include "driver/serial/serial_process.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::drv {
namespace {

using family::Has;
using serial::kExchangeOk;

constexpr uint8_t kNul = 0;
int32_t kx_close();

// Opens the port and saves what ClosePort restores; 1 on failure.
int32_t OpenPort(SharedDriverBlock& b, unsigned port) {
  auto& p = serial::Serial();
  p.port = plat::SerialPort::Open("COM" + std::to_string(port));
  if (!p.port.isOpen()) return KX_DRIVER_NOT_FOUND;
  // Runs before ConfigurePortState changes the port, so that the failure path below already has
  // the earlier settings to restore.
  serial::TakePortForLink(p.port, &p.saved);
  if (!serial::ConfigurePortState(b)) {
    serial::ClosePort(b);
    return KX_DRIVER_NOT_FOUND;
  }
  b.portStateValid = 1;
  return KX_NO_ERROR;
}

// Drops DTR and RTS for 100 ms, raises them and waits another 100 ms. Under the grouped port rules
// a speed above 9600 skips the pulse and keeps just the last wait.
void PulseModemLines(SharedDriverBlock& b) {
  plat::DCB dcb;
  std::memcpy(&dcb, b.dcb, sizeof dcb);
  auto& port = serial::Serial().port;
  if (!(family::GroupedPortRules(b) && dcb.BaudRate > 9600)) {
    port.EscapeFunction(plat::CLRDTR);
    port.EscapeFunction(plat::CLRRTS);
    plat::Sleep(100);
    port.EscapeFunction(plat::SETDTR);
    port.EscapeFunction(plat::SETRTS);
  }
  plat::Sleep(100);
}

// 'B' + index of BAUD_TABLE for the list families; false when the speed change failed.
bool ListFamilyBaud(SharedDriverBlock& b, serial::CommandExchange& x) {
  // 9 stands for a rate that is not in the table; the instrument is then sent '9' and the port
  // still gets b.baudRate.
  int index = 9;
  for (int i = 0; i < 9; ++i)
    if (b.BAUD_TABLE[i] == b.baudRate) index = i;
  // Index 3 needs no change on either side; kx_close sends the same '3' before it gives the port
  // back.
  if (index == 3) return true;
  // An unanswered command is no speed failure: the port stays at its present speed, and the
  // ReadVersions that follows in kx_open shows whether the instrument can be reached.
  if (x.sendDeviceCommand('B', static_cast<uint8_t>('0' + index), 1) != kExchangeOk) return true;
  return serial::SetPortSpeed(b, static_cast<uint32_t>(b.baudRate));
}

// 'B' + raw byte for the other families; false when the speed change failed.
bool RawBaud(SharedDriverBlock& b, serial::CommandExchange& x, uint16_t v) {
  // v is the request word from the mode, not the baud rate worked out from it. 2400 gives 2, 4800
  // gives 1 and 9600 gives 0. The argument goes out as a raw byte, not as a digit character, and
  // also indexes rawBaudRates.
  uint8_t argument = v < 4800 ? 2 : (v == 4800 ? 1 : 0);
  if (x.sendDeviceCommand('B', argument, 1) != kExchangeOk) return true;
  // Argument 1 is sent to the instrument, but the port speed is left alone.
  if (argument == 1) return true;
  return serial::SetPortSpeed(b, b.rawBaudRates[argument]);
}

// The family has to be stored first, since the limits are worked out from it. kx_open calls this
// again after identification, when the family may have changed.
void SetRateLimits(SharedDriverBlock& b, double baud) {
  auto& p = serial::Serial();
  p.family = link::RateFamilyOf(b);
  p.baudReal = baud;
  serial::RateLimits limits = serial::rateLimitsFor(p.family, b.secondLetter, baud, false);
  p.clockBase = limits.clockBase;
  p.maxRate = limits.maxRate;
}

// For failures after OpenPort and before deviceOpen is set. kx_close would return early at that
// stage, so the port is closed directly.
int32_t Fail(SharedDriverBlock& b, int32_t code) {
  serial::ClosePort(b);
  return code;
}

// The semaphores and the ring mutex are created before the helper is launched. A failure part-way
// leaves the earlier objects in place; kx_open then calls kx_close, which closes them.
int32_t StartScanHelper(SharedDriverBlock& b) {
  auto& process = Process();
  if (CreateHandshakeSemaphore(b.devSem1Name, &b.devSem1Handle) != 0) return KX_DRIVER_NOT_FOUND;
  if (CreateHandshakeSemaphore(b.devSem2Name, &b.devSem2Handle) != 0) return KX_DRIVER_NOT_FOUND;
  if (CreateRingMutex(b.circularMutexTemplate) != 0) return KX_DRIVER_NOT_FOUND;
  plat::ProcessRef helper;
  ScanHelperStarted(b);
  // The helper gets the library's file name; it finds the library where it finds itself.
  plat::DWORD error = StartHelper({kSerialScanHelperTemplate, plat::PriorityClass::High, kSlotServerOrScanHelper, false},
                                  process.paths.moduleFileName.c_str(), &helper);
  return error == 0 ? KX_NO_ERROR : KX_DRIVER_NOT_FOUND;
}

// Opens in a fixed order: port and speed, stop and identification, calibration, then the scan
// helper and a last stop. A passive open ends early, without touching a port or starting a helper.
int32_t kx_open(uint32_t mode) {
  auto& b = Block();
  auto& x = serial::Serial().exchange;
  // Refused before anything in the block changes, so the running session keeps its family, port
  // and mode.
  if (b.deviceOpen) return KX_DEVICE_ALREADY_OPEN;
  PinToInstanceProcessor(b, Process().paths.instanceCode);
  const unsigned port = modeWordPort(mode);
  family::SetFamilyFromCode(b, modeWordCode(mode));
  serial::ConfigureExchange(x, b);
  if (modeWordPassive(mode)) {
    b.deviceOpen = 1;
    // The negative sign is what marks the instance as passive; kx_close and kx_info test for it.
    b.portNumber = static_cast<int16_t>(-static_cast<int>(port));
    b.appScanActive = 1;
    return KX_NO_ERROR;
  }
  b.dataMode = mode;
  b.commandScratch[0] = kNul;  // the stop bytes
  b.commandScratch[1] = 'T';
  b.commandScratch[2] = '0';
  // Port 256 is recorded as 0, while OpenPort below still gets the unreduced number.
  b.portNumber = static_cast<int16_t>(port == 256 ? 0 : port);
  const uint16_t v = modeWordBaudRequest(mode);
  std::optional<double> baud = serial::baudFromRequest(v);
  if (!baud) return KX_RESET_ERROR;  // no such speed code
  b.baudRate = static_cast<int32_t>(*baud);
  SetRateLimits(b, *baud);
  if (int32_t error = OpenPort(b, port)) return error;
  PulseModemLines(b);

  bool speedOk = true;
  if (family::ListFamily(b)) {
    speedOk = ListFamilyBaud(b, x);
    if (serial::ReadVersions(x, b) != kExchangeOk) return Fail(b, KX_COMMUNICATION_ERROR);
  } else if (b.dataMode >= 0x10000) {
    speedOk = RawBaud(b, x, v);
  }
  if (!speedOk) return Fail(b, KX_RESET_ERROR);

  if (Has(b, family::kBase)) {
    if (family::StopsWithT0(b) && x.sendDeviceString("C01") != kExchangeOk) {
      return Fail(b, KX_COMMUNICATION_ERROR);
    }
    // An instrument still streaming from an earlier session would mix its data into the
    // identification replies, so it is stopped first.
    if (serial::StopScanSequence(x, b) != kExchangeOk) return Fail(b, KX_RESET_ERROR);
    x.writeLogged(kNul);
    plat::Sleep(100);
    if (serial::Identify(x, b) != kExchangeOk) return Fail(b, KX_COMMUNICATION_ERROR);
    // Identify sets the options before its own reads, so a family change made by those reads is
    // picked up here.
    serial::ConfigureExchange(x, b);
    SetRateLimits(b, *baud);  // a promotion into the T0 family changes the clock
  }
  if (serial::ReadCalibration(x, b) != kExchangeOk) return Fail(b, KX_INFORMATION_ERROR);

  // Set before the helper starts, because kx_close does nothing but return an error while
  // deviceOpen is 0, and the failure paths below rely on it to clean up.
  b.deviceOpen = 1;
  b.openerProcessId = plat::GetCurrentProcessId();
  serial::OfferPort(b, serial::Serial().port.fd());
  if (StartScanHelper(b) != KX_NO_ERROR) {
    kx_close();
    return KX_DRIVER_NOT_FOUND;
  }
  // By now the helper is running, so a failure goes through kx_close and not through Fail, which
  // would close the port alone.
  if (serial::StopScanSequence(x, b) == kExchangeOk) return KX_NO_ERROR;
  kx_close();
  return KX_COMMUNICATION_ERROR;
}

int32_t kx_close() {
  auto& b = Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  // A passive instance has no port or helper of its own, so it just resets its flags and turns
  // messages off.
  if (b.portNumber < 0) {
    b.deviceOpen = 0;
    if (auto* enable = link::OwnExport<uint32_t(uint32_t, uint32_t, uint32_t)>("kx_msg_enable")) enable(0, 0, 0);
    b.appScanActive = 0;
    return KX_NO_ERROR;
  }
  if (auto* stop = link::OwnExport<int32_t()>("kx_stop_scan")) stop();
  auto& p = serial::Serial();
  if (p.port.isOpen()) {
    if (Has(b, family::k91x)) p.exchange.sendDeviceCommand('G', 'G', 1);
    // The results of these commands are ignored, so an instrument that no longer answers cannot
    // keep the port from being closed.
    p.exchange.sendDeviceCommand('B', '3', 1);
    serial::ClosePort(b);
  }
  link::ReleaseDeviceState(b);
  // The scan helper answers and ends; a helper that is not running is not waited for, and a
  // running one not without end.
  if (WakeScanHelper(b) && ScanHelperRuns(b)) AwaitScanHelper(b);
  // Comes after the wait for the helper, and also clears up what a StartScanHelper that failed
  // part-way had created.
  CloseScanHelperObjects();
  return KX_NO_ERROR;
}

int32_t kx_mode(void*) { return 0; }

// Copies exactly four bytes with no terminator, so the source must have four readable bytes.
// kx_info builds its version text from them.
void setfrmwv(const char* revision) {
  if (revision) std::memcpy(Block().firmwareVersion, revision, 4);
}
void setboardid(const char* id) {
  if (id) std::memcpy(Block().boardId, id, 4);
}
// Copies at most the calibration buffer's size.
void setcalbf(const uint8_t* source, uint32_t length) {
  auto& b = Block();
  // Just the low 16 bits of the length count: 0x10004 copies 4 bytes. The result is then cut to
  // the buffer size.
  uint32_t n = length & 0xFFFF;
  if (!source) return;
  if (n > sizeof b.calibrationBuffer) n = sizeof b.calibrationBuffer;
  std::memcpy(b.calibrationBuffer, source, n);
}

KX_DRIVER_EXPORT(kx_open, 4)
KX_DRIVER_EXPORT(kx_close, 0)
KX_DRIVER_EXPORT(kx_mode, 4)
KX_DRIVER_EXPORT(setfrmwv, 4)
KX_DRIVER_EXPORT(setboardid, 4)
KX_DRIVER_EXPORT(setcalbf, 8)

}  // namespace
}  // namespace kx::drv
