// The add-remote, change-address and no-devices dialogs.
#include "devicemanager/network/remote_dialogs.h"

#include <algorithm>

#include "devicemanager/globals/global_helpers.h"
#include "devicemanager/globals/number_text.h"
#include "devicemanager/network/address_entry.h"
#include "devicemanager/network/remote_sections.h"
#include "platform/ini_file.h"
#include "devicemanager/standalone/small_dialogs.h"
#include "ui/window/controls.h"
#include "ui/window/dialog.h"
#include "ui/window/help.h"
#include "ui/window/message_box.h"
#include "ui/window/messages.h"

namespace kx::dm {
namespace {

using namespace ui;


// The address entry both address dialogs share.
std::vector<DialogItemTemplate> addressItems() {
  // Labels share the id -1 because no code looks them up; each control that is read or filled has
  // an id of its own.
  std::vector<DialogItemTemplate> items = {{-1, "Static", "Enter Remote IP Address", RECT{8, 6, 126, 16}, WS_VISIBLE, 0}};
  for (int i = 0; i < 4; ++i) {
    // Fields start at 8, 38, 68 and 98 and are 22 wide, so the first ends at 30 and its dot takes
    // 31 to 37, just before the next field.
    const int left = 8 + 30 * i;
    // The ids are kOctet1 + i, so the four octet ids must stay consecutive in the enum; the loops
    // that fill and read the fields count on the same thing. ES_NUMBER stops typed letters but not
    // a value such as 256, which is left to ParseIpv4.
    items.push_back({kOctet1 + i, "Edit", "", RECT{left, 18, left + 22, 30}, kTabStop | WS_BORDER | ES_NUMBER, 3});
    if (i < 3) items.push_back({-1, "Static", ".", RECT{left + 23, 18, left + 29, 30}, WS_VISIBLE, 0});
  }
  items.push_back({-1, "Static", "Port", RECT{130, 6, 170, 16}, WS_VISIBLE, 0});
  // Without ES_NUMBER this field takes letters and signs too, so portProblem must also deal with
  // text that is no number.
  items.push_back({kPortField, "Edit", "", RECT{130, 18, 170, 30}, kTabStop | WS_BORDER, 5});
  return items;
}

// Each Show function calls this before DialogBox, which finds its template by name. The first
// template stands for all three: once it is found, the whole set has been registered by an earlier
// call.
void registerTemplates() {
  if (FindDialogTemplate(kRemoteIpTemplate)) return;
  std::vector<DialogItemTemplate> add = addressItems();
  add.push_back({-1, "Static", "Model Number", RECT{8, 38, 80, 48}, WS_VISIBLE, 0});
  // The height of a drop-down combo box includes its opened list, so the rectangle may overlap the
  // buttons below. CBS_DROPDOWN also lets the user type a model, hence the separate handling of
  // CBN_EDITCHANGE.
  add.push_back({kModelBox, "ComboBox", "", RECT{8, 50, 100, 110}, kTabStop | CBS_DROPDOWN, 0});
  add.push_back({IDOK, "Button", "OK", RECT{8, 70, 56, 84}, kTabStop | BS_DEFPUSHBUTTON, 0});
  add.push_back({kRemoteHelp, "Button", "Help", RECT{64, 70, 112, 84}, kTabStop, 0});
  add.push_back({IDCANCEL, "Button", "Cancel", RECT{120, 70, 170, 84}, kTabStop, 0});
  RegisterDialogTemplate({kRemoteIpTemplate, "Remote IP Address", RECT{0, 0, 180, 92}, kFormStyle, add});

  std::vector<DialogItemTemplate> change = addressItems();
  change.push_back({IDOK, "Button", "OK", RECT{40, 44, 90, 58}, kTabStop | BS_DEFPUSHBUTTON, 0});
  change.push_back({IDCANCEL, "Button", "Cancel", RECT{98, 44, 148, 58}, kTabStop, 0});
  RegisterDialogTemplate({kIpAddressTemplate, "Remote IP Address", RECT{0, 0, 180, 66}, kFormStyle, change});

  RegisterDialogTemplate({kNoDevicesTemplate, "No Devices Found", RECT{0, 0, 200, 70},
                          kFormStyle,
                          {{kNoDevicesText, "Static", "No VORNA Vovirazavuz devices found.  ", RECT{8, 8, 192, 36},
                            DWORD{WS_VISIBLE} | SS_CENTER, 0},
                           {kAddIpButton, "Button", "Add IP", RECT{8, 48, 64, 62}, kTabStop, 0},
                           {kRetryButton, "Button", "Retry", RECT{72, 48, 128, 62}, kTabStop | BS_DEFPUSHBUTTON, 0},
                           {kNoDevicesHelp, "Button", "Help", RECT{136, 48, 192, 62}, kTabStop, 0}}});
}

// Returns the texts exactly as typed. ShowAddRemote keeps them that way, so "000" is not turned
// into "0" when the fields are remembered.
std::array<std::string, 4> typedOctets(HWND d) {
  std::array<std::string, 4> octets;
  for (int i = 0; i < 4; ++i) octets[static_cast<size_t>(i)] = GetDlgItemText(d, kOctet1 + i);
  return octets;
}

// A missing key yields the fallback, and the callers choose it by purpose: "" when collecting
// known pairs, kMissingRemotePort when looking for the section of a listed instrument.
std::string iniValue(const std::string& ini, const std::string& section, const char* key, const char* fallback) {
  char value[256];
  plat::GetPrivateProfileString(section.c_str(), key, fallback, value, sizeof value, ini.c_str());
  return value;
}

// Checks the port: the message of a failure (a text that is no whole number gets the conversion
// error's message); empty when valid.
std::string portProblem(const std::string& port) {
  switch (CheckPort(port)) {
    case PortCheck::Valid: return "";
    case PortCheck::OutOfRange: return kInvalidPort;
    case PortCheck::NotANumber:
      try {
        // The conversion is repeated only for the text of its exception: "1x" gives "\"1x\" is not
        // a valid whole number." Should it not throw, the general port message below is used.
        IntegerOrThrow(port);
      } catch (const ConversionError& e) {
        return e.what();
      }
      return kInvalidPort;
  }
  return kInvalidPort;
}

// The report of a suite INI file that could not be rewritten: the entry was not stored.
std::string cannotWriteText(const std::string& iniFile) {
  return "Cannot write " + plat::ProfilePath(iniFile) + ".";
}

// Address and port pairs of the device table's filled entries.
std::vector<AddressPort> tablePairs(const DeviceTable& table) {
  std::vector<AddressPort> pairs;
  // Only indices below DeviceCount are filled, so the loop stops there and not at the table's
  // capacity.
  for (int i = 0; i < table.DeviceCount; ++i) pairs.emplace_back(table[i].ipText, table[i].tcpPortText);
  return pairs;
}

// The add-remote dialog's "OK": true when a section was written; a file that cannot be written
// is reported and the dialog stays open with the entry.
bool addRemote(HWND d, const RemoteDialogContext& c) {
  // A bad address does not return at once: the port is checked as well, so octet 256 with port
  // 70000 brings up two messages for one "OK".
  const auto address = ParseIpv4(AddressText(typedOctets(d)));
  if (!address) MessageBox(d, kInvalidAddress, "", MB_OK);
  const std::string port = GetDlgItemText(d, kPortField);
  const std::string problem = portProblem(port);
  if (!problem.empty()) MessageBox(d, problem, "", MB_OK);
  if (!address || !problem.empty()) return false;
  const std::string normalised = NormalisedIpv4(*address);
  std::vector<AddressPort> known = tablePairs(c.table);
  // Sections of all kinds are read. One without the address key, such as "Global", adds a pair
  // with an empty address, which never equals a normalised one.
  for (const std::string& section : SectionNames(c.iniFile))
    known.emplace_back(iniValue(c.iniFile, section, kIpAddressKey, ""), iniValue(c.iniFile, section, kTcpPortKey, ""));
  if (IsDuplicateAddress(known, normalised, port)) {
    MessageBox(d, kDuplicateAddress, "", MB_OK);
    return false;
  }
  std::vector<std::string> matches;
  // Only the returned count is used here, and it is the number of sections in the file, not of
  // matches: a file holding just "Global" leads to "DEV1". The matches list is filled because the
  // call requires it.
  const int count = FindSectionsWithValue(c.iniFile, kIpAddressKey, normalised, matches);
  const std::vector<std::string> sections = SectionNames(c.iniFile);
  const std::string name = NextRemoteSectionName(count, [&](const std::string& n) {
    return std::any_of(sections.begin(), sections.end(), [&](const std::string& s) {
      // INI section names ignore case, so an existing "dev3" must count as "DEV3"; otherwise the
      // write would land in that section. The sizes are compared first because std::equal reads as
      // many characters from n as s has. The casts keep negative char values away from toupper,
      // where they are undefined.
      return s.size() == n.size() && std::equal(s.begin(), s.end(), n.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
             });
    });
  });
  // The four keys go in one call, so a single result decides whether the entry counts as stored.
  // The model is the text in the box, which may be typed and need not be one of the offered
  // choices.
  if (!plat::WritePrivateProfileValues(name.c_str(),
                                       {{kIpAddressKey, normalised}, {kTcpPortKey, port},
                                        {kModelKey, GetDlgItemText(d, kModelBox)}, {kRemoteKey, "1"}},
                                       c.iniFile.c_str())) {
    MessageBox(d, cannotWriteText(c.iniFile), "", MB_OK);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SectionNames(const std::string& iniFile) {
  // The buffer has to hold the names of all sections together; a longer list is cut short.
  std::vector<char> buffer(65536);
  // A null section name asks for the list of section names, each ended by a zero character, with
  // one more zero after the last.
  const plat::DWORD n = plat::GetPrivateProfileString(nullptr, nullptr, "", buffer.data(),
                                                      static_cast<plat::DWORD>(buffer.size()), iniFile.c_str());
  std::vector<std::string> names;
  // For "Global" and "DEV1" the position moves from 0 to 7 to 12: the length of each name plus its
  // zero. An empty name marks the end of the list, and an empty or absent file gives no names.
  for (std::size_t at = 0; at < n && buffer[at] != '\0';) {
    names.emplace_back(buffer.data() + at);
    at += names.back().size() + 1;
  }
  return names;
}

// The dialog is modal, and fields serves both ways: it fills the controls at the start and takes
// their texts back when the dialog closes, whether by "Cancel" or after a stored entry.
void ShowAddRemote(HWND owner, const RemoteDialogContext& c, RemoteIpFields& fields) {
  registerTemplates();
  const auto modelChanged = [](HWND d, const std::string& text) { EnableWindow(GetDlgItem(d, IDOK), text != kSelectModel); };
  DialogBox(kRemoteIpTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      for (int i = 0; i < 4; ++i) SetDlgItemText(d, kOctet1 + i, fields.octets[static_cast<size_t>(i)]);
      SetDlgItemText(d, kPortField, fields.port);
      SendDlgItemMessage(d, kModelBox, CB_RESETCONTENT, 0, 0);
      for (const std::string& model : RemoteModelChoices())
        SendDlgItemMessage(d, kModelBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(model.c_str()));
      SetDlgItemText(d, kModelBox, kSelectModel);
      // The text just set is kSelectModel, so "OK" starts disabled; choosing or typing another
      // model enables it through modelChanged.
      EnableWindow(GetDlgItem(d, IDOK), FALSE);
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    const int id = LOWORD(wParam);
    if (id == kModelBox && HIWORD(wParam) == CBN_SELCHANGE) {
      const LRESULT at = SendDlgItemMessage(d, kModelBox, CB_GETCURSEL, 0, 0);
      // At CBN_SELCHANGE the edit part still shows the old text, so the model is looked up by its
      // index. This needs the box to keep the order of RemoteModelChoices, and CB_ERR must be
      // excluded before the cast to size_t.
      if (at != CB_ERR) modelChanged(d, RemoteModelChoices()[static_cast<size_t>(at)]);
      return TRUE;
    }
    if (id == kModelBox && HIWORD(wParam) == CBN_EDITCHANGE) {
      modelChanged(d, GetDlgItemText(d, kModelBox));
      return TRUE;
    }
    const auto keep = [&] {
      fields.octets = typedOctets(d);
      fields.port = GetDlgItemText(d, kPortField);
    };
    switch (id) {
      case IDOK: {
        const bool written = addRemote(d, c);
        // Runs after every "OK", refused entries included, and before the question about another
        // device. The callback may be empty.
        if (c.disableInstallOk) c.disableInstallOk();
        // The question is asked only after a successful write. "Yes" leaves the dialog open for
        // the next entry with the controls as they are; a refused entry leaves it open without
        // asking.
        if (written && MessageBox(d, kAddAnotherRemote, "", MB_YESNO) != IDYES) {
          keep();
          EndDialog(d, IDCANCEL);
        }
        return TRUE;
      }
      case kRemoteHelp: WinHelp(d, c.helpFile, HELP_CONTENTS, 0); return TRUE;
      case IDCANCEL:
        keep();
        EndDialog(d, IDCANCEL);
        return TRUE;
      default: return FALSE;
    }
  });
}

// The client is only read: its Host and Port fill the fields and later identify the section to
// rewrite. The client itself keeps its old address.
void ShowChangeAddress(HWND owner, const RemoteDialogContext& c, const TcpClient& xport) {
  registerTemplates();
  DialogBox(kIpAddressTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) {
      const auto current = ParseIpv4(xport.Host);
      // A Host that is no IPv4 address shows as 0.0.0.0.
      const std::array<std::string, 4> octets = OctetTexts(current.value_or(0));
      for (int i = 0; i < 4; ++i) SetDlgItemText(d, kOctet1 + i, octets[static_cast<size_t>(i)]);
      SetDlgItemText(d, kPortField, std::to_string(xport.Port));
      return TRUE;
    }
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
      EndDialog(d, IDCANCEL);
      return TRUE;
    }
    if (LOWORD(wParam) != IDOK) return FALSE;
    const auto address = ParseIpv4(AddressText(typedOctets(d)));
    const std::string port = GetDlgItemText(d, kPortField);
    bool failed = !address;
    if (!address) MessageBox(d, kInvalidAddress, "", MB_OK);
    // The table also holds the instrument being changed, so "OK" with nothing altered is refused
    // as a duplicate. The test of address comes first because an empty optional must not be
    // dereferenced.
    if (address && IsDuplicateAddress(tablePairs(c.table), NormalisedIpv4(*address), port)) {
      MessageBox(d, kDuplicateAddress, "", MB_OK);
      failed = true;
    }
    const std::string problem = portProblem(port);
    if (!problem.empty()) {
      MessageBox(d, problem, "", MB_OK);
      failed = true;
    }
    if (failed) return TRUE;
    std::vector<std::string> sections;
    FindSectionsWithValue(c.iniFile, kIpAddressKey, xport.Host, sections);
    const std::string oldPort = std::to_string(xport.Port);
    std::string target;
    for (const std::string& s : sections)
      if (SamePort(iniValue(c.iniFile, s, kTcpPortKey, kMissingRemotePort), oldPort)) target = s;
    // A file that cannot be rewritten keeps the dialog open with what the user typed.
    if (!target.empty() &&
        !plat::WritePrivateProfileValues(target.c_str(), {{kIpAddressKey, NormalisedIpv4(*address)}, {kTcpPortKey, port}},
                                         c.iniFile.c_str())) {
      MessageBox(d, cannotWriteText(c.iniFile), "", MB_OK);
      return TRUE;
    }
    EndDialog(d, IDOK);
    return TRUE;
  });
}

void ShowNoDevices(HWND owner, const std::string& helpFile, const std::function<void()>& showModuleManager) {
  registerTemplates();
  DialogBox(kNoDevicesTemplate, owner, [&](HWND d, UINT msg, WPARAM wParam, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    switch (LOWORD(wParam)) {
      case kAddIpButton:
        // The manager is called while this dialog is still open; the dialog closes once that call
        // returns.
        if (showModuleManager) showModuleManager();
        EndDialog(d, IDOK);
        return TRUE;
      // Esc and the close box arrive as IDCANCEL and act like "Retry"; nothing is returned to tell
      // them apart.
      case kRetryButton:
      case IDCANCEL:
        EndDialog(d, IDCANCEL);
        return TRUE;
      case kNoDevicesHelp: WinHelp(d, helpFile, HELP_CONTEXT, 40); return TRUE;
      default: return FALSE;
    }
  });
}

}  // namespace kx::dm
