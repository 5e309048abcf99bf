// "Load Settings" and "Save Settings": the lists of named settings sets of the Stand-alone
// Setup dialog, with deleting, overwriting and saving under a new name.

#include "devicemanager/standalone/config_form.h"
#include "devicemanager/standalone/setup_dialogs.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"

namespace kx::dm {

using namespace ui;

namespace {

// Fills a list box from the settings file and acts on the name selected in it. The work on the
// sets is left to the form and to the settings functions: loading and saving go through
// form.LoadSet and form.SaveSet, deleting through DeleteSettingsSet. Both dialogs share the list's
// control id, so fillList and selected serve either one. A refused or failed delete or save shows
// its reason or leaves the dialog open, and the current set name changes only after a successful
// save.
void registerTemplates() {
  // The save template is registered last, so finding it means that the load template is there too.
  if (FindDialogTemplate(kSaveSettingsTemplate)) return;  // registered by an earlier opening
  constexpr DWORD tab = kTabStop;
  const DWORD style = kFormStyle;
  RegisterDialogTemplate({kLoadSettingsTemplate, "Load Settings", RECT{0, 0, 200, 130}, style,
                          {{kSettingsList, "ListBox", "", RECT{8, 8, 136, 122}, tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
                           {IDOK, "Button", "OK", RECT{142, 8, 192, 22}, tab | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{142, 26, 192, 40}, tab, 0},
                           {kSettingsDelete, "Button", "Delete", RECT{142, 44, 192, 58}, tab, 0}}});
  RegisterDialogTemplate({kSaveSettingsTemplate, "Save Settings", RECT{0, 0, 200, 130}, style,
                          {{kSettingsList, "ListBox", "", RECT{8, 8, 136, 122}, tab | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
                           {IDOK, "Button", "OK", RECT{142, 8, 192, 22}, tab | BS_DEFPUSHBUTTON, 0},
                           {IDCANCEL, "Button", "Cancel", RECT{142, 26, 192, 40}, tab, 0},
                           {kSettingsNew, "Button", "New", RECT{142, 44, 192, 58}, tab, 0}}});
}

// The list is emptied first, so a second call does not add the names twice. The first name is then
// selected so that OK has a set to act on; with no names the selection stays empty.
void fillList(HWND d, const std::vector<std::string>& names) {
  SendDlgItemMessage(d, kSettingsList, LB_RESETCONTENT, 0, 0);
  for (const std::string& name : names)
    SendDlgItemMessage(d, kSettingsList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendDlgItemMessage(d, kSettingsList, LB_SETCURSEL, 0, 0);
}

// The selected set's name; nothing when the list has no selection.
std::optional<std::string> selected(HWND d) {
  const LRESULT i = SendDlgItemMessage(d, kSettingsList, LB_GETCURSEL, 0, 0);
  if (i == LB_ERR) return std::nullopt;
  const LRESULT length = SendDlgItemMessage(d, kSettingsList, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  // The extra byte takes the terminating NUL: a name of 5 characters needs a buffer of 6. An error
  // length of -1 is raised to 0, which leaves one byte.
  std::string text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, '\0');
  SendDlgItemMessage(d, kSettingsList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
  // The buffer starts out filled with NULs, so find has one to stop at and an unfilled buffer
  // gives an empty name.
  text.resize(text.find('\0'));
  return text;
}

}  // namespace

void RunLoadSettings(ConfigForm& form) {
  registerTemplates();
  StandaloneSetup& setup = form.setup();
  // Capturing by reference is sound because DialogBox is modal: form and setup outlive the
  // procedure.
  DialogBox(kLoadSettingsTemplate, form.window(), [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      const auto sets = LoadableSets(setup.settingsFile);
      if (!sets.empty()) fillList(d, sets);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: {
        // With no set to choose, OK closes without loading.
        if (const auto name = selected(d)) form.LoadSet(*name);
        EndDialog(d, IDOK);
        return TRUE;
      }
      case kSettingsDelete: {
        const auto name = selected(d);
        // Without a selection the click does nothing and the dialog stays open.
        if (!name) return TRUE;
        const DeleteDecision decision = DecideDelete(*name, setup.currentSetName);
        // The message and the erasing are decided separately: a refusal text is shown when there
        // is one, and erase alone determines whether the set goes.
        if (!decision.refusal.empty()) MessageBox(d, decision.refusal, "", MB_OK);
        if (decision.erase) {
          // A set the file still holds is not called deleted: the list stays open with it.
          if (!DeleteSettingsSet(*name, setup.settingsFile)) {
            MessageBox(d, CannotWriteText(setup.settingsFile), "", MB_OK);
            return TRUE;
          }
          // The dialog closes after a deletion instead of refilling, so the list never shows a
          // name that is gone.
          EndDialog(d, kSettingsDelete);
        }
        return TRUE;
      }
      case IDCANCEL:
        EndDialog(d, IDCANCEL);
        return TRUE;
      default:
        return FALSE;
    }
  });
}

void RunSaveSettings(ConfigForm& form) {
  registerTemplates();
  StandaloneSetup& setup = form.setup();
  DialogBox(kSaveSettingsTemplate, form.window(), [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      bool fileHasSets = false;
      const auto sets = SavableSets(setup.settingsFile, &fileHasSets);
      // OK overwrites an existing set, so it is hidden when the file has none; New remains for the
      // first set.
      ShowWindow(GetDlgItem(d, IDOK), fileHasSets ? SW_SHOW : SW_HIDE);
      if (fileHasSets) fillList(d, sets);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case IDOK: {
        const auto name = selected(d);
        if (!name) {
          // No selection is treated as a cancel: nothing is saved and the setup keeps its name and
          // its changed flag.
          EndDialog(d, IDCANCEL);
          return TRUE;
        }
        if (const std::string refusal = SaveRefusal(*name); !refusal.empty()) {
          MessageBox(d, refusal, "", MB_OK);
          return TRUE;
        }
        // The name and the changed flag are updated only after this succeeds, so a failed save
        // still counts as unsaved work under the old name.
        if (!form.SaveSet(*name)) return TRUE;  // not stored: the dialog stays open
        setup.currentSetName = *name;
        setup.changed = false;
        EndDialog(d, IDOK);
        return TRUE;
      }
      case kSettingsNew: {
        std::string typed = "New Settings";
        // InputQuery leaves typed alone on Cancel, so it would still read "New Settings"; the
        // result has to be kept to tell a cancel from an accepted default.
        const bool answered =
            InputQuery(d, "Save Settings As", "Enter a description for the Settings you are saving.", typed);
        // A cancelled box and a name with nothing left after cleaning both end up empty here, and
        // both close the dialog without saving.
        const std::string name = answered ? CleanSetName(typed) : std::string();
        if (name.empty()) {
          EndDialog(d, IDCANCEL);
          return TRUE;
        }
        if (const std::string refusal = SaveRefusal(name); !refusal.empty()) {
          MessageBox(d, refusal, "", MB_OK);
          return TRUE;
        }
        // DecideDelete compares against currentSetName, so the new name must not be recorded
        // before the set is really stored.
        if (!form.SaveSet(name)) return TRUE;  // not stored: the dialog stays open
        setup.currentSetName = name;
        form.ShowDescription();
        EndDialog(d, IDOK);
        return TRUE;
      }
      case IDCANCEL:
        EndDialog(d, IDCANCEL);
        return TRUE;
      default:
        return FALSE;
    }
  });
}

}  // namespace kx::dm
