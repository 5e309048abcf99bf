// kx_open and kx_close of the TCP build: the connection to an Ethernet instrument, its family
// from the instance code, the version, identification and calibration reads, and the scan
// helper that receives the socket.
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/core/helper_launch.h"
#include "driver/core/processor_pinning.h"
#include "driver/core/scan_helper_handshake.h"
#include "driver/link/device_link.h"
#include "driver/link/own_export.h"
#include "driver/link/family_flags.h"
#include "driver/tcp/socket_handover.h"
#include "driver/tcp/tcp_address.h"
#include "driver/tcp/tcp_link.h"
#include "driver/tcp/tcp_sequences.h"
#include "platform/process.h"
#include "platform/sync_objects.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

constexpr uint32_t kOwnWinsock = 0x20;
constexpr int32_t kRestartUnderWay = -1;  // dupError while a restart has not handed a socket over

void EndWinsock(drv::SharedDriverBlock& b) {
  if (b.dataMode & kOwnWinsock) return;
  if (b.winsockStarted) plat::WSACleanup();
  b.winsockStarted = 0;
}

// Closes what a failed open had made and passes its result on.
int32_t FailOpen(drv::SharedDriverBlock& b, int32_t result) {
  Tcp().socket.close();
  b.openingHandle = -1;
  EndWinsock(b);
  return result;
}

std::optional<plat::SocketAddress> Resolve(const DeviceAddress& address) {
  if (address.numeric) return plat::SocketAddress{address.ip, address.port};
  const auto& resolve = Tcp().resolve;
  return resolve ? resolve(address.host, address.port) : plat::ResolveHost(address.host, address.port);
}

int32_t StartScanHelper(drv::SharedDriverBlock& b) {
  auto* exec = link::OwnExport<plat::DWORD(const char*, const char*, const char*, const char*)>("ExecKXScan80");
  if (!exec) return KX_DRIVER_NOT_FOUND;
  drv::ScanHelperStarted(b);
  const auto& file = drv::Process().paths.modulePath;
  return exec(file.c_str(), b.devSem1Name, b.devSem2Name, b.circularMutexTemplate) == 0 ? KX_NO_ERROR
                                                                                       : KX_DRIVER_NOT_FOUND;
}

int32_t kx_close();

int32_t kx_open(const char* addressText) {
  auto& b = drv::Block();
  auto& p = Tcp();
  if (b.deviceOpen) return KX_DEVICE_ALREADY_OPEN;
  drv::PinToInstanceProcessor(b, drv::Process().paths.instanceCode);
  if (!(b.dataMode & kOwnWinsock)) {
    if (plat::WSAStartup(0x0202) != 0) return KX_DRIVER_NOT_FOUND;
    b.winsockStarted = 1;
  }
  p.socket = plat::Socket::Tcp();
  if (!p.socket) return FailOpen(b, KX_RESET_ERROR);
  auto parsed = ParseDeviceAddress(addressText ? addressText : "", static_cast<uint16_t>(b.defaultTcpPort));
  auto address = Resolve(parsed);
  if (!address) return FailOpen(b, KX_INFORMATION_ERROR);
  StorePeerAddress(b, *address);
  ApplySocketOptions(b, p.socket);
  if (!p.socket.connect(*address, kConnectTimeoutMs)) {
    p.lastError = plat::WSAGetLastError();
    LogError(b, p.lastError);
    return FailOpen(b, static_cast<int32_t>(p.lastError));
  }
  b.openingHandle = p.socket.fd();
  SetFamilyFromInstance(b, drv::Process().paths.instanceCode);
  plat::Sleep(100);
  if (int32_t result = IdentifyAndCalibrate(b)) return FailOpen(b, result);
  b.deviceOpen = 1;
  b.openerProcessId = plat::GetCurrentProcessId();
  b.dupError = 0;
  if (StartScanHelper(b) != KX_NO_ERROR) {
    kx_close();
    return KX_DRIVER_NOT_FOUND;
  }
  return KX_NO_ERROR;
}

int32_t kx_close() {
  auto& b = drv::Block();
  if (!b.deviceOpen) return KX_DEVICE_NOT_OPENED;
  if (auto* stop = link::OwnExport<int32_t()>("kx_stop_scan")) stop();
  if (family::Has(b, family::k91x) && Tcp().socket) cmd469(b, 'G', 'G', 1);
  WithdrawOffer(b);
  // A socket that cannot be closed (a restart had already dropped it) is a close error while
  // the socket library is not started; the close goes on all the same.
  const bool closeFailed = !Tcp().socket.close() && !b.winsockStarted;
  b.openingHandle = -1;
  EndWinsock(b);
  link::ReleaseDeviceState(b);
  b.appScanActive = 0;
  b.scanningState = 0;
  // The helper ends on this wake-up with no scan to run; so does one that waits for a restart
  // since its link was lost (dupError -1). Only a helper whose hand-over failed is not waiting.
  const bool handOverFailed = b.dupError != 0 && b.dupError != kRestartUnderWay;
  if (!handOverFailed && drv::WakeScanHelper(b)) drv::AwaitScanHelper(b);
  drv::CloseScanHelperObjects();
  return closeFailed ? KX_CLOSE_ERROR : KX_NO_ERROR;
}

int32_t kx_mode(void*) { return 0; }

KX_DRIVER_EXPORT(kx_open, 4)
KX_DRIVER_EXPORT(kx_close, 0)
KX_DRIVER_EXPORT(kx_mode, 4)

}  // namespace
}  // namespace kx::tcp
