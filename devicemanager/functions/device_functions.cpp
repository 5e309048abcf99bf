// The handlers of the main form's device functions.
#include "devicemanager/functions/device_functions.h"

#include "devicemanager/baud/baud_dialog.h"
#include "devicemanager/card/card_functions.h"
#include "devicemanager/card/status_dialog.h"
#include "devicemanager/card/upload_dialogs.h"
#include "devicemanager/desk/global_settings.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/firmware/upload_dialog.h"
#include "devicemanager/flash/flash_functions.h"
#include "devicemanager/network/module_manager.h"
#include "ui/window/dialog.h"
#include "ui/window/input_state.h"
#include "ui/window/timer.h"

namespace kx::dm {
namespace {

// Built anew for each dialog, so the ini path follows the desk's state at that moment. The
// callback holds the form by reference and must not outlive it.
RemoteDialogContext remoteContext(MainForm& form, Desk& desk, DeviceFunctionsState& functions) {
  return {desk.table, SuiteIniPath(desk.state), functions.helpFile,
          [&form] { ui::EnableWindow(ui::GetDlgItem(form.window(), kInstallOk), ui::FALSE); }};
}

// While a flash button's work runs, up to and with its finish message: the hourglass, and both
// flash buttons disabled so that a second press cannot start another exchange.
class FlashButtonsBusy {
 public:
  explicit FlashButtonsBusy(ui::HWND form) : form_(form) { enable(false); }
  // Runs on every way out of the handler, an exception included, so the buttons cannot stay
  // disabled. Both are enabled outright; their state before the work is not remembered.
  ~FlashButtonsBusy() { enable(true); }
  FlashButtonsBusy(const FlashButtonsBusy&) = delete;
  FlashButtonsBusy& operator=(const FlashButtonsBusy&) = delete;

 private:
  void enable(bool on) {
    for (const int id : {int{kSaveFlash}, int{kRestoreFlash}})
      ui::EnableWindow(ui::GetDlgItem(form_, id), on ? ui::TRUE : ui::FALSE);
  }
  ui::WaitCursor wait_;  // restored after the buttons are enabled again
  ui::HWND form_;
};

}  // namespace

// Shared by the static IP function, "Add IP" and the no-devices dialog. The context is filled at
// each call, so changed locate settings apply the next time it opens.
void ShowModuleManagerFor(MainForm& form, Desk& desk, DeviceFunctionsState& functions) {
  ModuleManagerContext c{desk.locate, desk.table};
  c.installMode = desk.state.InstallMode;
  c.log = &desk.log();
  c.ping = PingAddress;
  c.send = SendBroadcastDatagram;
  // A locate address that does not parse falls back to 0xFFFFFFFF, which is 255.255.255.255.
  c.limitedBroadcast = IPToInt(desk.settings.locateAddress).value_or(0xFFFFFFFFu);
  c.port = desk.settings.locatePort;
  c.settleMs = functions.settleMs;
  // The timer belongs to the main form's window, so its ticks arrive there and not at the module
  // manager.
  c.startDiscoveryTimer = [&form] { ui::SetTimer(form.window(), kDiscoveryTimer, 500); };
  c.showAddRemote = [&form, &desk, &functions] {
    ShowAddRemote(form.window(), remoteContext(form, desk, functions), functions.remoteFields);
  };
  ShowModuleManager(form.window(), c);
}

// The handlers stay in the form and keep references to form, desk and functions, so all three must
// live as long as a handler can run.
void InstallDeviceFunctions(MainForm& form, Desk& desk, DeviceFunctionsState& functions) {
  // Capturing this reference by reference binds the handlers to desk.transport itself, so they
  // stay valid after this function returns.
  CommandTransport& t = desk.transport;
  // Looks the row up when the handler runs, not now, and without a range check: the caller must
  // pass a row the table holds. Where a function also takes row + 1, table row 0 is passed as 1.
  const auto entry = [&desk](int row) -> const TMyGlobals& { return desk.table[row]; };
  auto& h = form.functionHandlers;
  // stop is captured by value, so each of the two handlers keeps its own; a reference would dangle
  // once the loop is over.
  for (const bool stop : {false, true})
    h[stop ? kStopRecording : kStartRecording] = [&form, &t, entry, stop](int row) {
      CardRecordingFunction(t, entry(row), row + 1, stop, [&form] { form.btnFindDevicesClick(); });
    };
  h[kFormatCard] = [&t, entry](int row) { FormatCardFunction(t, entry(row), row + 1); };
  h[kStatus] = [&form, &t, entry](int row) { ShowStatusDialog(form.window(), t, entry(row)); };
  h[kUploadData] = [&form, &t, entry](int row) { ShowCardFileList(form.window(), t, entry(row), row + 1); };
  h[kUpdateFirmware] = [&form, &t, entry](int row) { ShowFirmwareUpload(form.window(), t, entry(row)); };
  // The row is ignored: this dialog works from the remote context and the xport.
  h[kChangeIpPort] = [&form, &desk, &functions](int) {
    ShowChangeAddress(form.window(), remoteContext(form, desk, functions), desk.xport());
  };
  h[kChangeBaudRate] = [&form, &desk, &functions, entry](int row) {
    ShowChangeBaud(form.window(), entry(row), desk.state.programFolder, functions.baud);
  };
  h[kStaticIp] = [&form, &desk, &functions](int) { ShowModuleManagerFor(form, desk, functions); };
  h[kNoDevicesFound] = [&form, &desk, &functions](int) {
    ShowNoDevices(form.window(), functions.helpFile, [&form, &desk, &functions] {
      ShowModuleManagerFor(form, desk, functions);
    });
  };
  form.addIpDialog = [&form, &desk, &functions] { ShowModuleManagerFor(form, desk, functions); };

  // The service buttons get no row, so the selection is read at each press. A negative row, or one
  // at or past DeviceCount, gives null and the press does nothing; with an empty table even row 0
  // is refused.
  const auto selected = [&desk]() -> const TMyGlobals* {
    const int row = desk.table.SelectedDevice;
    return row >= 0 && row < desk.table.DeviceCount ? &desk.table[row] : nullptr;
  };
  form.buttonHandlers[kSaveFlash] = [&form, &t, &functions, selected] {
    if (const TMyGlobals* e = selected()) {
      // Must be a named object: a temporary would be destroyed at once and enable the buttons
      // before the exchange starts.
      const FlashButtonsBusy busy(form.window());
      SaveFlashFunction(t, *e, functions.appVersion);
    }
  };
  form.buttonHandlers[kRestoreFlash] = [&form, &t, selected] {
    if (const TMyGlobals* e = selected()) {
      const FlashButtonsBusy busy(form.window());
      RestoreFlashFunction(t, *e);
    }
  };
  // Passes the same functions.baud as the menu's baud function, so both ways in work on one
  // selection.
  form.buttonHandlers[kChangeBaud] = [&form, &desk, &functions, selected] {
    if (const TMyGlobals* e = selected()) ShowChangeBaud(form.window(), *e, desk.state.programFolder, functions.baud);
  };
}

}  // namespace kx::dm
