// The driver instance at the start: helpers left by a killed program, the device's open and the
// take-over (see device_takeover.h).
#include "acquisition/startup/device_takeover.h"

#include <optional>
#include <vector>

#include "acquisition/messages/message_boxes.h"
#include "ui/window/messages.h"
#include "common/object_names.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/ticks.h"

namespace kx::acq {
namespace {

constexpr std::uint32_t kPassiveOpen = 0x8000;
constexpr std::int32_t kDeviceAlreadyOpen = 21;
constexpr std::uint32_t kProcessSlots = 4;
constexpr plat::DWORD kDiskBufferLookMs = 10;

// The process a slot of the instance's process table names while it runs, unless it is this one.
std::optional<plat::ProcessRef> OtherProcessInSlot(const DeviceBinding& s, std::uint32_t slot) {
  const std::int32_t pid = s.driver.GetDevProcess(slot);
  if (pid == -1 || pid == 0 || pid == plat::GetCurrentProcessId()) return std::nullopt;
  return plat::ProcessRefFromPid(pid);
}

// Whether a process other than this one that the instance's process table names still runs.
bool OtherHolderRuns(const DeviceBinding& s) {
  for (std::uint32_t slot = 0; slot < kProcessSlots; ++slot) {
    const std::int32_t pid = s.driver.GetDevProcess(slot);
    if (pid != -1 && pid != 0 && pid != plat::GetCurrentProcessId()) return true;
  }
  return false;
}

// The take-over: the question, the holders ended, the instance closed for this process's open,
// and the reconnect notice. 0, or -1 when the user declines or a holder cannot be ended.
int TakeOverDevice(ProgramState& s, ui::HWND window) {
  if (AskTakeOver(window) != ui::IDOK) return -1;
  if (EndInstanceHolders(s, window) != 0) return -1;
  s.driver.SetDevProcess(kOpenerProcessSlot, plat::GetCurrentProcessId());
  s.driver.kx_close();
  WarnBox(window, StringId::reconnectDevice);
  return 0;
}

}  // namespace

int WaitForLeftHelpers(ProgramState& s, ui::HWND window) {
  if (!s.driver.GetDevProcess) return 0;
  // Slot 0 names the program of the instance; a live one other than this keeps its helpers (the
  // open then asks about taking it over).
  if (OtherProcessInSlot(s, kOpenerProcessSlot)) return 0;
  std::vector<plat::ProcessRef> named;
  for (std::uint32_t slot = kOpenerProcessSlot + 1; slot < kProcessSlots; ++slot) {
    if (std::optional<plat::ProcessRef> helper = OtherProcessInSlot(s, slot)) named.push_back(*helper);
  }
  const std::uint64_t end = plat::GetTickCount64() + s.handshake->timeouts().leftHelpersMs;
  const auto rest = [end] {
    const std::uint64_t now = plat::GetTickCount64();
    return static_cast<plat::DWORD>(now < end ? end - now : 0);
  };
  bool namedEnded = true;
  for (const plat::ProcessRef& helper : named) {
    if (plat::WaitForProcess(helper, rest()) != plat::WAIT_OBJECT_0) {
      namedEnded = false;
      break;
    }
  }
  if (!namedEnded && TakeOverDevice(s, window) != 0) return -1;
  // The compressor and the disk writer do not load the driver: once the server has gone, the
  // process table may have been started afresh without them. They hold the killed program's
  // disk buffer until they end, and the disk writer its data file.
  const std::string diskBuffer = objectName(kDiskBufferName, s.device.instanceCode);
  while (plat::SharedMapping::openExisting(diskBuffer)) {
    if (rest() == 0) {
      ErrorBox(window, StringId::deviceAlreadyOpen);
      return -1;
    }
    plat::Sleep(kDiskBufferLookMs);
  }
  return 0;
}

int OpenDevice(ProgramState& s, ui::HWND window) {
  bool leftOpenClosed = false;
  for (;;) {
    std::int32_t result = kDeviceAlreadyOpen;
    if (s.driver.kx_open) {
      result = s.device.isEthernet
                   ? s.driver.openAddress(s.link.portText.c_str())
                   : s.driver.openSerial((std::uint32_t{s.configuredLetter} << 8) |
                                         s.device.activeComPort | kPassiveOpen);
    }
    if (result == 0) break;
    if (result != kDeviceAlreadyOpen) {
      if (s.device.isEthernet && result >= 10000) {
        ErrorBoxS(window, StringId::ethernetConnectFailed, std::to_string(result));
      } else {
        ErrorBox(window, StringId::deviceNotResponding);
      }
      return -1;
    }
    if (!s.driver.GetDevProcess) {
      ErrorBox(window, StringId::deviceAlreadyOpen);
      return -1;
    }
    // A serial instrument left open by a program that ended without closing it (killed, while
    // another process such as the toolbox kept the instance loaded): its open only marked the
    // instance and no process of it runs, so there is no one to end and nothing to unplug; it
    // is closed and opened again without asking. (An Ethernet instrument keeps the question:
    // its connection may still need the device reconnected.)
    if (!s.device.isEthernet && !leftOpenClosed && !OtherHolderRuns(s)) {
      leftOpenClosed = true;
      s.driver.SetDevProcess(kOpenerProcessSlot, plat::GetCurrentProcessId());
      s.driver.kx_close();
      continue;
    }
    if (TakeOverDevice(s, window) != 0) return -1;
  }
  s.driverOpen = true;
  s.driver.kx_msg_enable(window, 0, 0);
  return 0;
}

int EndInstanceHolders(DeviceBinding& s, ui::HWND owner) {
  for (std::uint32_t slot = 0; slot < kProcessSlots; ++slot) {
    const std::int32_t pid = s.driver.GetDevProcess(slot);
    if (pid == -1 || pid == 0) continue;
    if (pid == plat::GetCurrentProcessId()) continue;
    const std::optional<plat::ProcessRef> holder = plat::ProcessRefFromPid(pid);
    if (!holder) {  // already gone
      s.driver.SetDevProcess(slot, -1);
      continue;
    }
    if (!plat::TerminateProcessChecked(*holder) && plat::IsProcessAlive(*holder)) {
      ErrorBox(owner, StringId::couldNotOpenDevice);
      return -1;
    }
    // Wait for it to end before taking its slot: a process still running keeps the device.
    if (plat::WaitForProcess(*holder, 10000) != plat::WAIT_OBJECT_0) {
      ErrorBox(owner, StringId::couldNotOpenDevice);
      return -1;
    }
    s.driver.SetDevProcess(slot, -1);
  }
  return 0;
}

}  // namespace kx::acq
