// TForm1, the device manager's main form: the device list, the function box of the selected
// instrument, "Update List", "Start Kivrel" and "Help" (normal mode) or "OK", "Add IP",
// "Remove IP", "Help" and "Cancel" (install mode); the discovery timer; the dispatch of a chosen
// function with its connection handling; "Change Description"; and the end of the program.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "devicemanager/desk/addon_tools.h"
#include "devicemanager/desk/desk.h"
#include "devicemanager/desk/function_menu.h"
#include "devicemanager/desk/kivrel_start.h"
#include "devicemanager/standalone/standalone_setup.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kMainFormTemplate[] = "UNITDESKFORM";
inline constexpr char kNormalCaption[] = "VORNA Vovirazavuz  Unit Desk";
inline constexpr char kInstallCaption[] = "VORNA Vovirazavuz  Installation";

enum MainFormIds : int {
  kDeviceList = 200, kFunctionsBox = 202, kUpdateList, kStartKivrel, kHelpButton, kVersionLabel,
  kInstallOk, kAddIp, kRemoveIp, kInstallHelp, kInstallCancel, kChangeBaud, kUpdateFirmwareButton, kSaveFlash,
  kRestoreFlash, kDllLabel,
};
inline constexpr uintptr_t kDiscoveryTimer = 1;
// The handler key of install mode's no-devices case (a discovery that found nothing).
inline constexpr int kNoDevicesFound = -1;

class MainForm {
 public:
  MainForm(Desk& desk, StandaloneSetup& setup, StartServices services);

  // FormCreate from step 6 on (the switches, log and INI settings are read by the caller) and
  // FormShow: the form is created, filled and shown; the discovery timer is started.
  ui::HWND Create();
  ui::HWND window() const { return hwnd_; }

  // Operations a person triggers (and tests call).
  void btnFindDevicesClick();
  void SelectRow(int row);  // List1SelectItem followed by List1Click
  void FunctionsClick(int item);
  void btnStartKivrelClick();
  void btnRenameClick();
  void btnAllClick();
  void btnCancelClick();
  void btnRemoveIPClick();
  void Timer1Tick();
  // FormCloseQuery: SDWarning written, the log closed; the program then ends with exitCode().
  void FormCloseQuery();

  int exitCode() const { return exitCode_; }
  const FunctionMenu& menu() const { return menu_; }
  const AddOnTools& tools() const { return tools_; }
  // Handlers of the functions whose dialogs live elsewhere, by dispatch code; they run after the
  // connection handling of their function.
  std::map<int, std::function<void(int row)>> functionHandlers;
  // Shows the "Add IP" dialog in install mode.
  std::function<void()> addIpDialog;
  // Handlers of the service buttons ("Save Flash", "Restore Flash", "ChangeBaud"), by control id.
  std::map<int, std::function<void()>> buttonHandlers;

 private:
  static ui::INT_PTR proc(ui::HWND dialog, ui::UINT msg, ui::WPARAM wParam, ui::LPARAM lParam, MainForm* self);
  void fillList();
  void showMenu();
  void setButtons(bool enabled);
  void connectFor(int code, const TMyGlobals& e);
  void releaseAfter(int code, const TMyGlobals& e);
  void runFixedFunction(int code, int row);

  Desk& desk_;
  StandaloneSetup& setup_;
  StartServices services_;
  AddOnTools tools_;
  FunctionMenu menu_;
  ui::HWND hwnd_ = 0;
  int exitCode_ = 0;
  int selected_ = -1;
};

void RegisterMainFormTemplate();

}  // namespace kx::dm
