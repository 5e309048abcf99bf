// "Remote Options": the remote storage (start/stop) input and the remote event input, written
// into the instrument at once on "OK".

#include <optional>

#include "devicemanager/devices/device_queries.h"
#include "devicemanager/logger/remote_options.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"

namespace kx::dm {

using namespace ui;

namespace {

// Shows the remote choices of the current configuration and, on OK, writes them to the instrument
// before the setup is touched. The writing and the updates after it run inside the transport's
// gate. Once WriteRemoteOptions has returned an options byte, the configuration, that byte, the
// channel boxes and the displayed sample rate are brought into line in turn. Cancel or a failed
// write leaves the setup as it was.
void registerTemplate() {
  if (FindDialogTemplate(kRemoteControlTemplate)) return;  // registered by an earlier opening
  constexpr DWORD tab = kTabStop;
  RegisterDialogTemplate(
      {kRemoteControlTemplate, "Remote Options", RECT{0, 0, 180, 96},
       kFormStyle,
       {{-1, "Button", "Remote Storage", RECT{6, 4, 88, 70}, DWORD{WS_VISIBLE} | BS_GROUPBOX, 0},
        {kStorageEnable, "Button", "Enable", RECT{12, 16, 84, 26}, tab | BS_AUTOCHECKBOX, 0},
        {kStorageLowTrue, "Button", "Low True", RECT{12, 32, 84, 42}, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
        {kStorageHighTrue, "Button", "High True", RECT{12, 46, 84, 56}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0},
        {-1, "Button", "Remote Events", RECT{92, 4, 174, 70}, DWORD{WS_VISIBLE} | BS_GROUPBOX, 0},
        {kEventsEnable, "Button", "Enable", RECT{98, 16, 170, 26}, tab | WS_GROUP | BS_AUTOCHECKBOX, 0},
        {kEventsFalling, "Button", "Falling Edge", RECT{98, 32, 170, 42}, tab | WS_GROUP | BS_AUTORADIOBUTTON, 0},
        {kEventsRising, "Button", "Rising Edge", RECT{98, 46, 170, 56}, DWORD{WS_VISIBLE} | BS_AUTORADIOBUTTON, 0},
        {IDOK, "Button", "OK", RECT{62, 76, 114, 90}, tab | WS_GROUP | BS_DEFPUSHBUTTON, 0},
        {IDCANCEL, "Button", "Cancel", RECT{120, 76, 172, 90}, tab, 0}}});
}

bool checked(HWND d, int id) { return IsDlgButtonChecked(d, id) == BST_CHECKED; }

}  // namespace

void RunRemoteOptions(ConfigForm& form) {
  registerTemplate();
  DialogBox(kRemoteControlTemplate, form.window(), [&form](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      const RemoteChoices choices = RemoteChoicesOf(form.config());
      CheckDlgButton(d, kStorageEnable, choices.storageEnable ? BST_CHECKED : BST_UNCHECKED);
      CheckDlgButton(d, kEventsEnable, choices.eventsEnable ? BST_CHECKED : BST_UNCHECKED);
      // CheckRadioButton clears the whole id range before it sets one button, so the two ids of a
      // pair must stay next to each other: 2202 and 2203 here, 2205 and 2206 for the edge.
      CheckRadioButton(d, kStorageLowTrue, kStorageHighTrue, choices.storageHighTrue ? kStorageHighTrue : kStorageLowTrue);
      CheckRadioButton(d, kEventsFalling, kEventsRising, choices.eventsRising ? kEventsRising : kEventsFalling);
      SetFocus(GetDlgItem(d, IDOK));
      // FALSE keeps the focus just set on OK; TRUE would let the dialog manager place it on its
      // own default control.
      return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, IDCANCEL);
      return TRUE;
    }
    if (LOWORD(wParam) != IDOK) return FALSE;
    form.transport().gate().Run([&form, d] {
      // The values are positional and must follow the member order of RemoteChoices. Low True and
      // Falling Edge are not read, since each is the opposite of its checked partner.
      const RemoteChoices choices{checked(d, kStorageEnable), checked(d, kStorageHighTrue), checked(d, kEventsEnable),
                                  checked(d, kEventsRising)};
      StandaloneSetup& setup = form.setup();
      const std::optional<std::uint8_t> options = WriteRemoteOptions(form.link(), choices);
      if (!options) {
        // The dialog stays open with the user's choice, to try again or cancel.
        MessageBox(d, kCommunicationError, "", MB_OK);
        // This leaves the gate's function only; the dialog procedure still returns TRUE for the
        // click.
        return;
      }
      form.ApplyRemoteAvailability(ApplyRemoteChoices(setup.config, choices));
      // The value comes from the two bytes confirmed in the instrument, not from the check boxes.
      setup.remoteOptions = *options;
      // The OK button of Save Settings clears this flag once a set is stored, so here it marks a
      // setup that differs from the stored one.
      setup.changed = true;
      form.ApplyChannelBoxes();
      CountEnabledChannels(setup.config, form.modelCode());
      form.ShowSampleRate(setup.desiredRate);
      EndDialog(d, IDOK);
    });
    return TRUE;
  });
}

}  // namespace kx::dm
