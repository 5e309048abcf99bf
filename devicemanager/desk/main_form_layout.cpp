// The main form's template: the device list (its column captions are set at creation), the function box, the
// buttons of normal and install mode, the version label and, below the visible client area, the
// buttons reached with the keyboard only.
#include "devicemanager/desk/main_form.h"
#include "devicemanager/devices/device_table.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"

namespace kx::dm {

using namespace ui;

void RegisterMainFormTemplate() {
  if (FindDialogTemplate(kMainFormTemplate)) return;
  constexpr DWORD tab = kTabStop;
  constexpr DWORD hidden = WS_TABSTOP;
  DialogTemplate t;
  t.name = kMainFormTemplate;
  t.caption = kNormalCaption;
  t.rect = RECT{0, 0, 341, 143};  // a client area of 511 x 232 pixels
  t.style = DWORD{WS_POPUP} | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_CENTER;
  auto add = [&](int id, const char* cls, const std::string& text, RECT r, DWORD style) {
    t.items.push_back({id, cls, text, r, style, 0});
  };
  add(kDeviceList, "ListBox", "", RECT{6, 4, 335, 104},
      tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_HASSTRINGS);
  add(kFunctionsBox, "ComboBox", "Select a device", RECT{6, 110, 170, 190}, tab | CBS_DROPDOWN);
  add(kUpdateList, "Button", "Update List", RECT{176, 109, 228, 123}, tab);
  add(kStartKivrel, "Button", "Start Kivrel", RECT{232, 109, 284, 123}, tab | BS_DEFPUSHBUTTON);
  add(kHelpButton, "Button", "Help", RECT{288, 109, 335, 123}, tab);
  add(kInstallOk, "Button", "OK", RECT{6, 109, 64, 123}, hidden);
  add(kAddIp, "Button", "Add IP", RECT{68, 109, 126, 123}, hidden);
  add(kRemoveIp, "Button", "Remove IP", RECT{130, 109, 188, 123}, hidden);
  add(kInstallHelp, "Button", "Help", RECT{192, 109, 250, 123}, hidden);
  add(kInstallCancel, "Button", "Cancel", RECT{254, 109, 312, 123}, hidden);
  add(kVersionLabel, "Static", "", RECT{6, 130, 100, 139}, WS_VISIBLE);
  add(kChangeBaud, "Button", "ChangeBaud", RECT{176, 127, 228, 141}, hidden);
  add(kDllLabel, "Static", "", RECT{232, 130, 335, 139}, 0);
  // Outside the visible client area.
  add(kUpdateFirmwareButton, "Button", "Update Firmware", RECT{6, 150, 80, 164}, hidden);
  add(kSaveFlash, "Button", "Save Flash", RECT{84, 150, 150, 164}, tab);
  add(kRestoreFlash, "Button", "Restore Flash", RECT{154, 150, 220, 164}, tab);
  RegisterDialogTemplate(t);
}

}  // namespace kx::dm
