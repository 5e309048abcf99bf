// Exports of the serial link: reading what the instrument sent, and handing the port to other
// processes. The opener offers its port through a descriptor server of the instance
// ("KXport" + code); openingHandle holds the offer's ticket, which kx_sopen presents.
#include <string>

#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/serial/serial_process.h"
#include "platform/last_error.h"
#include "platform/process.h"
#include "platform/ticks.h"

namespace kx::drv {
namespace {

constexpr plat::DWORD kHandOverTimeoutMs = 2000;

uint32_t ReadCommBlock(uint8_t* buffer, uint32_t max) {
  if (!buffer || !serial::Serial().port.isOpen()) return 0;
  return serial::Serial().exchange.readCommBlock(buffer, max);
}

// The port name of the instance, for the simulated-port side record of a handed-over port.
std::string PortName(const SharedDriverBlock& b) {
  int n = b.portNumber < 0 ? -b.portNumber : b.portNumber;
  return "COM" + std::to_string(n == 0 ? 256 : n);
}

uint32_t kx_sopen() {
  auto& block = Block();
  auto& serial = serial::Serial();
  const auto ticket = static_cast<plat::DescriptorTicket>(block.openingHandle);
  if (block.openingHandle == -1 || block.openerProcessId <= 0) return plat::ERROR_INVALID_HANDLE;
  plat::SetProcessAffinityMask(plat::GetCurrentProcessId(), block.helperAffinityMask);
  plat::Sleep(10);
  int fd = plat::RequestDescriptor(serial::PortEndpointName(), ticket, kHandOverTimeoutMs);
  if (fd < 0) fd = plat::TakeDescriptorFromProcess(block.openerProcessId, ticket);
  if (fd < 0) return plat::GetLastError();
  serial.port.Close();
  serial.port = plat::SerialPort::FromDescriptor(fd, PortName(block));
  return serial.port.isOpen() ? 0 : plat::GetLastError();
}

plat::BOOL kx_sclose() {
  auto& port = serial::Serial().port;
  if (!port.isOpen()) return 0;
  port.Close();
  return 1;
}

// The serial acquisition server registers its port (its descriptor, -1 to withdraw).
int32_t SetOpeningHandle(int32_t handle) {
  serial::OfferPort(Block(), handle);
  return handle;
}

KX_DRIVER_EXPORT(ReadCommBlock, 8)
KX_DRIVER_EXPORT(kx_sopen, 0)
KX_DRIVER_EXPORT(kx_sclose, 0)
KX_DRIVER_EXPORT(SetOpeningHandle, 4)

}  // namespace
}  // namespace kx::drv
