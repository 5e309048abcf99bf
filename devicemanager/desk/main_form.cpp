// The main form's behaviour: creation and first showing, discovery runs and the device list, the
// function box and its dispatch, the install-mode buttons and the end of the program.
#include "devicemanager/desk/main_form.h"

#include "devicemanager/desk/discovery_run.h"
#include "devicemanager/desk/network_discovery.h"
#include "devicemanager/devices/device_commands.h"
#include "devicemanager/devices/entry_link.h"
#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/digital_setup_dialog.h"
#include "devicemanager/standalone/logger_instrument.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/help.h"
#include "ui/window/input_state.h"
#include "ui/window/message_box.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::dm {

using namespace ui;

namespace {

constexpr int kListWidth = 329;  // dialog units
// The device list shows in both modes: in install mode it is what tells the user which instruments
// were found and which row "Remove IP" acts on.
constexpr int kNormalOnly[] = {kFunctionsBox, kUpdateList, kStartKivrel, kHelpButton};
constexpr int kInstallOnly[] = {kInstallOk, kAddIp, kRemoveIp, kInstallHelp, kInstallCancel};

void show(HWND form, int id, bool visible) { ShowWindow(GetDlgItem(form, id), visible ? SW_SHOW : SW_HIDE); }
void enable(HWND form, int id, bool on) { EnableWindow(GetDlgItem(form, id), on ? TRUE : FALSE); }

// A list row: the columns separated by tabs.
std::string rowText(const TMyGlobals& e) {
  const DeviceListRow row = DeviceListRowOf(e);
  std::string text = row.caption;
  for (const std::string& cell : row.subItems) text += "\t" + cell;
  return text;
}

}  // namespace

MainForm::MainForm(Desk& desk, StandaloneSetup& setup, StartServices services)
    : desk_(desk), setup_(setup), services_(std::move(services)) {}

INT_PTR MainForm::proc(HWND dialog, UINT msg, WPARAM wParam, LPARAM, MainForm* self) {
  switch (msg) {
    case WM_INITDIALOG: return TRUE;
    case WM_TIMER:
      if (wParam == kDiscoveryTimer) self->Timer1Tick();
      return TRUE;
    case WM_SYSCOMMAND:
      return FormSystemCommand(dialog, wParam, dialog) ? TRUE : FALSE;
    case WM_CLOSE:
      // The installer takes exit code 0 for OK, whose counts are in the result file: a window
      // closed without OK in install mode is the user's Cancel.
      if (self->desk_.state.InstallMode) self->btnCancelClick();
      else self->FormCloseQuery();
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if (id == kDeviceList && code == LBN_SELCHANGE) {
        self->SelectRow(static_cast<int>(SendDlgItemMessage(dialog, kDeviceList, LB_GETCURSEL, 0, 0)));
      } else if (id == kFunctionsBox && code == CBN_SELCHANGE) {
        self->FunctionsClick(static_cast<int>(SendDlgItemMessage(dialog, kFunctionsBox, CB_GETCURSEL, 0, 0)));
      } else if (code == BN_CLICKED) {
        switch (id) {
          case kUpdateList: self->btnFindDevicesClick(); break;
          case kStartKivrel: self->btnStartKivrelClick(); break;
          case kInstallOk: self->btnAllClick(); break;
          case kInstallCancel: self->btnCancelClick(); break;
          case kRemoveIp: self->btnRemoveIPClick(); break;
          case kAddIp:
            KillTimer(dialog, kDiscoveryTimer);
            if (self->addIpDialog) self->addIpDialog();
            SetTimer(dialog, kDiscoveryTimer, 10000);
            break;
          case kHelpButton: case kInstallHelp:
            HtmlHelp(dialog, self->setup_.helpFile, HH_HELP_CONTEXT, 7);
            break;
          case kUpdateFirmwareButton: self->runFixedFunction(kUpdateFirmware, self->selected_); break;
          default:
            if (auto handler = self->buttonHandlers.find(id); handler != self->buttonHandlers.end()) handler->second();
            break;
        }
      }
      return TRUE;
    }
    default: return FALSE;
  }
}

HWND MainForm::Create() {
  DeskState& s = desk_.state;
  s.ending = false;
  if (s.AddOnMode == 1) LoadAddOnTools(s, tools_);
  RegisterMainFormTemplate();
  hwnd_ = CreateDialogParam(
      kMainFormTemplate, 0,
      [this](HWND d, UINT m, WPARAM w, LPARAM l) { return proc(d, m, w, l, this); }, 0);
  s.mainWindow = hwnd_;
  // A report-style list: the columns' captions, and the tab stops (dialog units) where they start.
  std::vector<std::string> captions;
  std::vector<int> stops;
  int at = 0;
  for (const DeviceListColumn& c : DeviceListColumns(kListWidth)) {
    captions.push_back(c.caption);
    if (at > 0) stops.push_back(at);
    at += c.width;
  }
  SendDlgItemMessage(hwnd_, kDeviceList, LB_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
  SetListColumnCaptions(GetDlgItem(hwnd_, kDeviceList), captions);
  // FormShow.
  const std::string version = GetAppVersion();
  SetDlgItemText(hwnd_, kVersionLabel, "v" + version);
  desk_.log().Debug("Version: " + version);
  SetWindowText(hwnd_, s.InstallMode ? kInstallCaption : kNormalCaption);
  show(hwnd_, kDeviceList, true);
  for (int id : kNormalOnly) show(hwnd_, id, !s.InstallMode);
  for (int id : kInstallOnly) show(hwnd_, id, s.InstallMode);
  show(hwnd_, kChangeBaud, false);
  enable(hwnd_, kAddIp, false);
  enable(hwnd_, kRemoveIp, false);
  desk_.xport().ReadTimeout = s.TimeoutMs;
  FillAdapterLists(desk_);
  desk_.currentAdapter = desk_.adapters.empty() ? "0" : desk_.adapters.front();
  show(hwnd_, kUpdateFirmwareButton, s.LoaderMode);
  if (s.InstallMode)
    if (HWND installer = FindWindow("VEVODudarev", "Kivrel Installation")) ShowWindow(installer, SW_MINIMIZE);
  ShowWindow(hwnd_, SW_SHOW);
  SetTimer(hwnd_, kDiscoveryTimer, 300);
  return hwnd_;
}

void MainForm::Timer1Tick() {
  KillTimer(hwnd_, kDiscoveryTimer);
  const bool install = desk_.state.InstallMode;
  if (install)
    for (int id : {kInstallOk, kAddIp, kRemoveIp}) enable(hwnd_, id, false);
  btnFindDevicesClick();
  if (install && !desk_.state.ending) {
    SetTimer(hwnd_, kDiscoveryTimer, 10000);
    enable(hwnd_, kInstallOk, true);
    enable(hwnd_, kAddIp, true);
  }
}

void MainForm::setButtons(bool enabled) {
  for (int id : {kUpdateList, kStartKivrel, kHelpButton}) enable(hwnd_, id, enabled);
}

void MainForm::btnFindDevicesClick() {
  DeskState& s = desk_.state;
  const auto step = [&](const char* text) {
    if (s.LogMode == LOG_STEPS) desk_.message(text);
  };
  step("Start btnFindDevicesClick");
  step("btnFindDevicesClick1");
  SendDlgItemMessage(hwnd_, kDeviceList, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessage(hwnd_, kFunctionsBox, CB_RESETCONTENT, 0, 0);
  SetDlgItemText(hwnd_, kFunctionsBox, "Select a device");
  SendDlgItemMessage(hwnd_, kDeviceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Searching for devices."));
  KillTimer(hwnd_, kDiscoveryTimer);
  setButtons(false);
  const HCURSOR previous = SetCursor(LoadCursor(IDC_WAIT));
  step("btnFindDevicesClick2");
  RunDiscoveryRoads(desk_);
  if (s.ending) return;  // the form is gone: nothing of the run is shown
  step("GetUSBDevices finished");
  fillList();
  if (desk_.table.DeviceCount > 0) {
    SelectRow(0);
  } else if (s.InstallMode) {
    if (auto handler = functionHandlers.find(kNoDevicesFound); handler != functionHandlers.end())
      handler->second(kNoDevicesFound);
  } else {
    selected_ = -1;
    desk_.message("No VORNA Vovirazavuz device found.");
  }
  showMenu();
  SetCursor(previous);
  enable(hwnd_, kUpdateList, true);
  enable(hwnd_, kHelpButton, true);
  if (s.InstallMode) SetTimer(hwnd_, kDiscoveryTimer, 10000);
}

void MainForm::fillList() {
  SendDlgItemMessage(hwnd_, kDeviceList, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < desk_.table.DeviceCount; ++i) {
    const std::string text = rowText(desk_.table[i]);
    SendDlgItemMessage(hwnd_, kDeviceList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
}

void MainForm::SelectRow(int row) {
  selected_ = row >= 0 && row < desk_.table.DeviceCount ? row : -1;
  if (selected_ >= 0) desk_.table.SelectedDevice = static_cast<int16_t>(selected_);
  SendDlgItemMessage(hwnd_, kDeviceList, LB_SETCURSEL, static_cast<WPARAM>(selected_), 0);
  showMenu();
}

void MainForm::showMenu() {
  const TMyGlobals* e = selected_ >= 0 ? &desk_.table[selected_] : nullptr;
  menu_ = BuildFunctionMenu(e, desk_.state.LoaderMode, tools_.texts);
  SendDlgItemMessage(hwnd_, kFunctionsBox, CB_RESETCONTENT, 0, 0);
  for (const std::string& item : menu_.items)
    SendDlgItemMessage(hwnd_, kFunctionsBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  SetDlgItemText(hwnd_, kFunctionsBox, menu_.boxText);
  enable(hwnd_, kStartKivrel, menu_.startEnabled);
  enable(hwnd_, kHelpButton, true);
  enable(hwnd_, kRemoveIp, menu_.removeIpEnabled);
}

void MainForm::FunctionsClick(int item) {
  if (item < 0 || item >= static_cast<int>(menu_.codes.size())) return;
  const int code = menu_.codes[static_cast<size_t>(item)];
  if (code >= kFirstAddOnTool) {
    RunAddOnTool(desk_, tools_, code - kFirstAddOnTool + 1, services_);
    return;
  }
  runFixedFunction(code, selected_);
}

void MainForm::runFixedFunction(int code, int row) {
  if (code == kStaticIp) {
    if (auto handler = functionHandlers.find(code); handler != functionHandlers.end()) handler->second(row);
    return;
  }
  if (row < 0 || row >= desk_.table.DeviceCount) return;
  const TMyGlobals e = desk_.table[row];
  switch (code) {
    case kChangeDescription: btnRenameClick(); return;
    case kRemoveRemoteDevice: btnRemoveIPClick(); return;
    case kChangeNetworkCard: return;
    default: break;
  }
  desk_.table.SelectedDevice = static_cast<int16_t>(row);
  // A serial port that cannot be opened (the instrument was unplugged since the list was made)
  // raises its error in the middle of a dialog's exchanges: the user is told, and the program
  // goes on.
  try {
    connectFor(code, e);
    if (code == kStandaloneSetup) {
      ConfigForm(setup_, desk_.state, desk_.transport, desk_.queries, desk_.table[row]).Run(hwnd_);
    } else if (code == kDigitalSetup) {
      RunDigitalSetup(hwnd_, setup_, desk_.state, desk_.transport, desk_.queries, desk_.table[row]);
    } else if (auto handler = functionHandlers.find(code); handler != functionHandlers.end()) {
      handler->second(row);
    }
  } catch (const EComError& failure) {
    desk_.message(failure.what());
  }
  releaseAfter(code, e);
}

void MainForm::connectFor(int code, const TMyGlobals& e) {
  DeskState& s = desk_.state;
  MSComm& comm = desk_.transport.comm();
  TcpClient& x = desk_.xport();
  s.SelectedAddress = ParseInteger(e.addressText).value_or(0);
  s.currentPortType = e.portType;
  switch (code) {
    case kStatus: case kStandaloneSetup: case kDigitalSetup: case kUpdateFirmware:
      if (e.portType == PORT_SERIAL) {
        s.CurrentComPort = e.address;
        try {
          desk_.transport.OpenSerialIfClosed(e.address);  // stays open after the dialog
        } catch (const EComError&) {
        }
      }
      return;
    case kUploadData: case kChangeIpPort:
      if (e.portType == PORT_SERIAL) {
        if (code == kChangeIpPort && comm.PortOpen()) comm.Close();
        s.CurrentComPort = e.address;
        comm.SetCommPort(static_cast<int16_t>(e.address));
        try {
          comm.Open();  // a port open on another instrument is closed first
        } catch (const EComError&) {
        }
      } else {
        x.Host = e.ipText;
        x.Port = static_cast<uint16_t>(ParseInteger(e.tcpPortText).value_or(0));
        x.BoundIP = e.localAddress;
        x.Connect(s.TimeoutMs);
      }
      return;
    default: return;
  }
}

void MainForm::releaseAfter(int code, const TMyGlobals& e) {
  if (code != kUploadData && code != kChangeIpPort) return;
  if (e.portType == PORT_SERIAL) desk_.transport.comm().Close();
  else desk_.xport().Disconnect();
}

void MainForm::btnStartKivrelClick() {
  if (selected_ < 0) return;
  const HCURSOR previous = SetCursor(LoadCursor(IDC_WAIT));
  enable(hwnd_, kStartKivrel, false);
  try {
    kx::dm::btnStartKivrelClick(desk_, selected_, services_);
  } catch (const std::exception& e) {
    desk_.message(e.what());
  }
  SetCursor(previous);
}

void MainForm::btnRenameClick() {
  if (selected_ < 0) return;
  TMyGlobals& e = desk_.table[selected_];
  std::string answer = e.description;
  if (!InputQuery(hwnd_, "Rename Device", "Enter the new Description for this Device (16 characters max).", answer))
    return;
  answer = answer.substr(0, 16);
  if (answer.empty()) return;
  answer.resize(16, ' ');
  const int16_t portType = EntryPortType(e);
  desk_.state.currentPortType = portType;
  // The row takes the new description only when the instrument could be reached to store it: an
  // instrument that has gone keeps the one it has, and the list must not claim otherwise.
  std::string error;
  try {
    if (portType == PORT_SERIAL)
      OpenEntryPort(desk_.transport, ParseInteger(e.addressText).value_or(0));
    else
      error = ConnectEntryTcp(desk_.transport, e, IntToIP(e.address));
  } catch (const EComError& failure) {
    error = failure.what();
  }
  if (error.empty()) {
    desk_.queries.WriteDeviceMemory(answer, portType, 16, kDescriptionAddress);
    // The writes get no answer: a byte the instrument did not take would leave the row showing a
    // description the instrument does not hold, so it is read back before "GG" commits it.
    const LoggerLink link{desk_.transport, desk_.queries, portType};
    if (MemoryHolds(link, {{kDescriptionAddress, std::vector<std::uint8_t>(answer.begin(), answer.end())}})) {
      desk_.transport.SendCommand("GG", 0, portType);
      e.description = answer;
      fillList();
      SendDlgItemMessage(hwnd_, kDeviceList, LB_SETCURSEL, static_cast<WPARAM>(selected_), 0);
    } else {
      error = kCommunicationError;
    }
  }
  if (!error.empty()) desk_.message(error);
  ReleaseEntry(desk_.transport, portType);
}

void MainForm::btnAllClick() {
  const int rows = desk_.table.DeviceCount;
  switch (WriteInstallResult(desk_.state, desk_.counters, rows)) {
    case InstallResultWrite::noRows: return;
    case InstallResultWrite::failed: desk_.message("Cannot write " + InstallResultPath(desk_.state) + "."); return;
    case InstallResultWrite::written: break;
  }
  exitCode_ = 0;
  FormCloseQuery();
}

void MainForm::btnCancelClick() {
  WriteInstallCancel(desk_.state, desk_.table.DeviceCount);
  exitCode_ = -2;
  FormCloseQuery();
}

void MainForm::btnRemoveIPClick() {
  if (!RemoveRemoteDevice(desk_, selected_)) return;
  // The later entries moved up in the table: the rows are made again from it, so that no row
  // shows one instrument while its functions and "Start Kivrel" act on the next. No row is
  // chosen until the user picks one.
  fillList();
  SelectRow(-1);
}

void MainForm::FormCloseQuery() {
  desk_.state.ending = true;
  KillTimer(hwnd_, kDiscoveryTimer);
  desk_.log().Close();
  WriteSdWarning(desk_.state);
  DestroyWindow(hwnd_);
  PostQuitMessage(exitCode_);
}

}  // namespace kx::dm
