// The program's help: HTML help in a window type of its own ("MyWindow"), WinHelp on
// KX812AC.HLP as the fallback, for the Help menu (commands 1101 to 1105), context help and the
// Help buttons of the common dialogs ("commdlg_help"). Requests that neither can show are
// dropped without a message.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/ids/command_ids.h"
#include "ui/base/win_types.h"

namespace kx::acq {

// The window-type record registered with HTML help.
struct HelpWindowType {
  std::string name;
  std::string caption;
  std::string contents, index, startPage, home;
  std::string jump1Text, jump1Url, jump2Text, jump2Url;
};

// The HTML help entry: (caller, path, command, data) -> nonzero when the request was taken.
// HH_GET_WIN_TYPE takes the address of a `const HelpWindowType*` to fill; HH_SET_WIN_TYPE the
// address of a HelpWindowType.
using HtmlHelpEntry = std::function<ui::HWND(ui::HWND, const std::string&, ui::UINT, uintptr_t)>;

struct HelpState {
  HtmlHelpEntry htmlHelp;      // empty: HTML help is not available
  uintptr_t cookie = 0;        // of HH_INITIALIZE
  std::string htmlHelpFile;    // the .CHM file
  std::string htmlHelpPath;    // the file with its window type (">NewWindow" or ">MyWindow")
  std::string contentsTarget, indexTarget, startPageTarget, homeTarget;
  std::string winHelpFile;     // KX812AC.HLP
  std::string webSiteUrl, upgradeUrl;  // settings: the maker's web site and upgrade page
  HelpWindowType windowType;
  bool windowTypeSetUp = false;
};

// The program's help state (set up at start).
HelpState& Help();

// Settings key and values of the jump-button addresses.
inline constexpr char kHelpSettingsKey[] = "Software\\Kivrel\\Acquisition\\Help";
// Reads the web-site and upgrade-page addresses from the settings (empty when not set).
void LoadHelpLinks(HelpState& help);

// Hands a request to HTML help: 1 when it took it, 0 when the caller is to use WinHelp.
int ShowHtmlHelp(HelpState& help, ui::HWND caller, ui::UINT command, uintptr_t data);

void RunHelpCommand(HelpState& help, ui::HWND caller, ui::UINT command);
// Context help for a mapped help id, and the common dialogs' Help button.
void ShowContextHelp(HelpState& help, ui::HWND caller, ui::UINT helpId);
void ShowCommonDialogHelp(HelpState& help, ui::HWND caller);

}  // namespace kx::acq
