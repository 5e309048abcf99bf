// KXSETUP's run and its dialog.
#include "addons/serialsetup/serial_setup_run.h"

#include "addons/serialsetup/serial_setup.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::setup {
namespace {

using namespace ui;

// Carries out one run: opens the log, reads the parameter file and ends with 1 if that file has a
// problem. Given arguments, it writes their values without a dialog; otherwise a dialog opens on
// the stored values. The dialog's OK handler renames the per-port files and fills in the choice,
// which is stored only after the dialog has closed. The dialog's template is built from the
// device, port and baud tables on first use.
void registerTemplate() {
  if (FindDialogTemplate(kSerialConfigTemplate)) return;
  std::vector<DialogItemTemplate> items = {
      {-1, "Static", kOkReminder, RECT{8, 4, 352, 14}, WS_VISIBLE, 0},
      {-1, "Button", "Serial Device", RECT{8, 18, 128, 214}, DWORD{WS_VISIBLE} | BS_GROUPBOX, 0},
      {-1, "Button", "Serial Port", RECT{136, 18, 256, 214}, DWORD{WS_VISIBLE} | BS_GROUPBOX, 0},
      {-1, "Button", "Baud Rate", RECT{264, 18, 352, 214}, DWORD{WS_VISIBLE} | BS_GROUPBOX, 0}};
  // A radio button `width` wide in its group box's column.
  const auto radio = [&items](int id, const char* text, int left, int width, int row, bool first) {
    // WS_GROUP on a column's first button starts a new group, so checking a device does not clear
    // the port or the rate. This needs each column's buttons to be added one after another.
    const DWORD style = DWORD{WS_VISIBLE} | WS_TABSTOP | BS_AUTORADIOBUTTON | (first ? DWORD{WS_GROUP} : DWORD{0});
    // Rows are 14 units apart and 12 high: row 0 spans 30 to 42 and row 12 spans 198 to 210, just
    // inside the boxes that end at 214.
    items.push_back({id, "Button", text, RECT{left, 30 + 14 * row, left + width, 42 + 14 * row}, style, 0});
  };
  for (int i = 0; i < kDeviceCount; ++i)
    radio(SetupDevices()[static_cast<std::size_t>(i)].control, SetupDevices()[static_cast<std::size_t>(i)].label, 14, 108, i,
          i == 0);
  // Static, so that the c_str() pointers handed to the items stay valid after this function
  // returns.
  static const std::array<std::string, kPortCount> portLabels = [] {
    std::array<std::string, kPortCount> labels;
    for (int i = 0; i < kPortCount; ++i) labels[static_cast<std::size_t>(i)] = "COM" + std::to_string(i + 1);
    return labels;
  }();
  // Thirteen buttons fill a column: COM1 to COM13 stand at 142, COM14 to COM16 at 198 in rows 0 to
  // 2.
  for (int i = 0; i < kPortCount; ++i)
    radio(PortControl(i), portLabels[static_cast<std::size_t>(i)].c_str(), 142 + 56 * (i / 13), 52, i % 13, i == 0);
  for (int i = 0; i < kBaudCount; ++i)
    radio(SetupBauds()[static_cast<std::size_t>(i)].control, SetupBauds()[static_cast<std::size_t>(i)].label, 270, 76, i,
          i == 0);
  items.push_back({IDOK, "Button", "OK", RECT{100, 222, 170, 236}, DWORD{WS_VISIBLE} | WS_TABSTOP | BS_DEFPUSHBUTTON, 0});
  items.push_back({IDCANCEL, "Button", "Cancel", RECT{190, 222, 260, 236}, DWORD{WS_VISIBLE} | WS_TABSTOP, 0});
  RegisterDialogTemplate({kSerialConfigTemplate, "Configuration For Kivrel/Serial", RECT{0, 0, 360, 244},
                          DWORD{WS_POPUP} | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER, items});
}

// The index of the checked button of a group, -1 when none is.
template <typename ControlOf>
int checkedIndex(HWND d, int count, ControlOf control) {
  for (int i = 0; i < count; ++i)
    if (IsDlgButtonChecked(d, control(i)) == BST_CHECKED) return i;
  return -1;
}

int deviceControl(int i) { return SetupDevices()[static_cast<std::size_t>(i)].control; }
int baudControl(int i) { return SetupBauds()[static_cast<std::size_t>(i)].control; }

// The dialog; true after OK with the choice made. The copies carry the stored port (00 for
// none), also one above COM16, which has no button.
bool runDialog(DialogChoice& choice, int oldPort, const SetupFolders& folders) {
  registerTemplate();
  const INT_PTR result = DialogBox(kSerialConfigTemplate, 0, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      if (choice.port >= 0) CheckDlgButton(d, PortControl(choice.port), BST_CHECKED);
      if (choice.device >= 0) CheckDlgButton(d, deviceControl(choice.device), BST_CHECKED);
      if (choice.baud >= 0) CheckDlgButton(d, baudControl(choice.baud), BST_CHECKED);
      // The disabled rates are settled once, from the device the dialog opens on; clicking another
      // device does not change them.
      for (int baud : DisabledBauds(choice.device)) EnableWindow(GetDlgItem(d, baudControl(baud)), FALSE);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    // Cancel leaves before choice is touched or a file renamed.
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, IDCANCEL);
      return TRUE;
    }
    if (LOWORD(wParam) != IDOK) return FALSE;
    // The buttons are read while the dialog still exists; choice is captured by reference, so the
    // caller sees the result.
    choice.port = checkedIndex(d, kPortCount, PortControl);
    choice.device = checkedIndex(d, kDeviceCount, deviceControl);
    choice.baud = checkedIndex(d, kBaudCount, baudControl);
    // Without a chosen port the copies keep their names.
    const int newPort = choice.port + 1;
    // The first test is needed because without a checked port newPort is 0, which differs from a
    // stored port such as 20 and would start a rename to port 00.
    if (choice.port >= 0 && newPort != oldPort) {
      // A failed rename only warns: the dialog still ends with OK, and the new port is stored.
      if (const auto warning = RenamePortCopies(oldPort, newPort, folders.system, folders.current))
        MessageBox(d, *warning, kRenameCaption, MB_OK);
    }
    EndDialog(d, IDOK);
    return TRUE;
  });
  return result == IDOK;
}

// Writes the values into the parameter file; a write that fails is told and ends with 1, so
// that an installer running the silent command line sees it.
int storeValues(const std::string& path, const SerialValues& values) {
  if (WriteSerialValues(path, values)) return 0;
  MessageBox(0, "Cannot write " + path + ".", "Error!", MB_OK);
  return 1;
}

}  // namespace

int RunSerialSetup(const std::vector<std::string>& arguments, const SetupFolders& folders) {
  plat::File log = plat::File::Open(plat::JoinPath(folders.current, "KxSetup.log"), plat::FileAccess::Write,
                                    plat::FileShare::ReadWrite, plat::FileDisposition::OpenAlways);
  // A log that cannot be opened is reported, but the run goes on.
  if (!log) MessageBox(0, "Unable to open Log file for writing", "Log", MB_OK);
  else log.seek(0, plat::SeekFrom::End);
  // This comes before the arguments are looked at, so a missing file ends with 1 even when the
  // command line is wrong as well.
  const ParameterFileRead file = ReadParameterFile(folders.current);
  if (!file.problem.empty()) {
    MessageBox(0, file.problem, "Error!", MB_OK);
    return 1;
  }
  const std::string& found = file.path;
  const SerialValues& values = file.values;
  if (!arguments.empty()) {
    const auto given = ValuesFromCommandLine(arguments);
    if (!given) {
      MessageBox(0, kUsageText, kUsageCaption, MB_OK);
      // The exit code is 0 here too, so it does not tell a refused command line from a stored one.
      return 0;
    }
    return storeValues(found, *given);
  }
  DialogChoice choice = ChoiceFromValues(values);
  if (!runDialog(choice, values.port, folders)) return 0;
  // The stored values go in as well, so that a port without a button survives OK.
  if (const auto chosen = ValuesFromChoice(choice, values)) return storeValues(found, *chosen);
  return 0;
}

}  // namespace kx::setup
