// The remote address dialogs and the no-devices dialog.
//   frmRemoteIP ("Remote IP Address"): adds one or more "DEVn" sections to the suite INI file for
//     instruments reached at a typed address; an address and port already held by the device
//     table or by a remote section is refused as a duplicate. Its fields keep the last entry.
//   frmIPAddress ("Remote IP Address"): changes the address and port stored for the instrument
//     the TCP client is set to; the section whose address and port are the client's is rewritten.
//   A suite INI file that cannot be rewritten is reported; the address dialogs then stay open with
//   what was typed.
//   frmNoDevices ("No Devices Found"): shown in install mode when a discovery found nothing; "Add
//     IP" leads to the Ethernet module manager, "Retry" closes it.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/tcp_client.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kRemoteIpTemplate[] = "frmRemoteIP";
inline constexpr char kIpAddressTemplate[] = "frmIPAddress";
inline constexpr char kNoDevicesTemplate[] = "frmNoDevices";
enum : int {
  kOctet1 = 4501, kOctet2, kOctet3, kOctet4, kPortField, kModelBox, kRemoteHelp,
  kNoDevicesText = 4521, kAddIpButton, kRetryButton, kNoDevicesHelp,
};

// What the add-remote dialog keeps from one use to the next.
struct RemoteIpFields {
  std::array<std::string, 4> octets;
  std::string port = "10001";
};

struct RemoteDialogContext {
  const DeviceTable& table;
  std::string iniFile;                    // the suite INI file
  std::string helpFile;
  std::function<void()> disableInstallOk;  // the main form's install-mode "OK"
};

void ShowAddRemote(ui::HWND owner, const RemoteDialogContext& context, RemoteIpFields& fields);
void ShowChangeAddress(ui::HWND owner, const RemoteDialogContext& context, const TcpClient& xport);
void ShowNoDevices(ui::HWND owner, const std::string& helpFile, const std::function<void()>& showModuleManager);

// The names of the sections of an INI file, in order.
std::vector<std::string> SectionNames(const std::string& iniFile);

}  // namespace kx::dm
