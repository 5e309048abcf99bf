// Exports of the TCP link: the socket and its settings, reading, draining, the command
// exchanges, the socket hand-over and the socket library's cleanup.
#include "common/driver_errors.h"
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/tcp/socket_handover.h"
#include "driver/tcp/tcp_link.h"
#include "driver/tcp/tcp_sequences.h"

namespace kx::tcp {
namespace {

// Thin entry points that callers outside the library use to reach this process's socket and the
// shared driver block. The exchange calls pass the block and their converted arguments to the link
// and sequence functions, while the settings calls read or write block fields directly. Those
// fields steer later reads, restarts and cleanup, so a value set here takes effect only when such
// a call next runs.
constexpr uint16_t kMinimumThreshold = 3;

int32_t GetWinRTHandle() { return Tcp().socket.fd(); }

uint32_t getrcvsz() { return static_cast<uint32_t>(drv::Block().rcvSize); }

// The echo wait cannot change under an open link.
int32_t kx_setcommtimout(uint32_t count) {
  auto& b = drv::Block();
  if (b.deviceOpen) return KX_DEVICE_ALREADY_OPEN;
  // Counts empty reads in a row, 10 ms apart, that SendAndVerify tolerates while awaiting an echo:
  // 100 gives about one second.
  b.echoWait = static_cast<int32_t>(count);
  return KX_NO_ERROR;
}
int32_t kx_setcommtimeout(uint32_t count) { return kx_setcommtimout(count); }

// Each 16-bit half is raised to at least 3 on its own: 0x00050001 stores 3 and 5 and returns 5.
// RestartDevice waits the low half, in seconds, for first data.
uint32_t setThreshSec(uint32_t value) {
  auto& b = drv::Block();
  auto atLeast = [](uint32_t v) { return static_cast<uint16_t>(v < kMinimumThreshold ? kMinimumThreshold : v); };
  b.ThreshSec[0] = atLeast(value & 0xFFFF);
  b.ThreshSec[1] = atLeast(value >> 16);
  return b.ThreshSec[1];
}

uint32_t getThreshSec() {
  const auto& b = drv::Block();
  return (uint32_t{b.ThreshSec[1]} << 16) | b.ThreshSec[0];
}

uint32_t getBegTickCount() { return drv::Block().beginTickCount; }

int32_t ReadCommBlock(uint8_t* buffer, uint32_t max) {
  if (!buffer) return -1;
  return tcp::ReadCommBlock(drv::Block(), buffer, max);
}

uint32_t PurgeSocket(int32_t socket, uint32_t flags) {
  auto& own = Tcp().socket;
  // Only this process's current descriptor is accepted; any other value returns 1, like a socket
  // error.
  if (!own || socket != own.fd()) return 1;
  return static_cast<uint32_t>(tcp::PurgeSocket(own, flags));
}

uint32_t cmd469(char letter, char argument, uint32_t mode) {
  return static_cast<uint32_t>(tcp::cmd469(drv::Block(), static_cast<uint8_t>(letter), static_cast<uint8_t>(argument), mode));
}

int32_t sukx469(char startChar) { return tcp::sukx469(drv::Block(), static_cast<uint8_t>(startChar)); }

uint32_t kx_sopen() { return OpenHandedSocket(drv::Block()); }

void kx_sclose() { CloseHandedSocket(); }

int32_t CloseWSACleanup() {
  auto& b = drv::Block();
  WithdrawOffer(b);
  Tcp().socket.close();
  b.openingHandle = -1;
  // Cleared so that a later kx_close does not call WSACleanup again.
  b.winsockStarted = 0;
  return plat::WSACleanup();
}

KX_DRIVER_EXPORT(GetWinRTHandle, 0)
KX_DRIVER_EXPORT(getrcvsz, 0)
KX_DRIVER_EXPORT(kx_setcommtimout, 4)
KX_DRIVER_EXPORT_DECORATED(kx_setcommtimeout, 4)
KX_DRIVER_EXPORT(setThreshSec, 4)
KX_DRIVER_EXPORT(getThreshSec, 0)
KX_DRIVER_EXPORT(getBegTickCount, 0)
KX_DRIVER_EXPORT(ReadCommBlock, 8)
KX_DRIVER_EXPORT(PurgeSocket, 8)
KX_DRIVER_EXPORT(cmd469, 12)
KX_DRIVER_EXPORT(sukx469, 4)
KX_DRIVER_EXPORT(kx_sopen, 0)
KX_DRIVER_EXPORT(kx_sclose, 0)
KX_DRIVER_EXPORT(CloseWSACleanup, 0)

}  // namespace
}  // namespace kx::tcp
