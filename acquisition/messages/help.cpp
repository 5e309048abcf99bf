// HTML help with the program's window type, and the WinHelp fallback.
#include "acquisition/messages/help.h"

#include "platform/file.h"
#include "platform/settings.h"
#include "ui/window/help.h"

namespace kx::acq {
namespace {

// Sends help requests to HTML help first and keeps WinHelp for when that is not available. Apart
// from kHelpHowToUse, RunHelpCommand and ShowContextHelp give HelpWithFallback a request in both
// forms; it tries ShowHtmlHelp and calls WinHelp on a result of 0. The window type is set up at
// the first ShowHtmlHelp call that finds an entry. Once UninitialiseHtmlHelp has emptied the entry
// in the HelpState, later requests go straight to WinHelp.
constexpr char kNewWindowType[] = ">NewWindow";
constexpr char kOwnWindowType[] = "MyWindow";
constexpr char kHelpCaption[] = "Kivrel Acquisition Help";
constexpr char kHowToUseHtml[] = "HTMHLP98.CHM";
constexpr char kHowToUseWinHelp[] = "WINHELP.HLP";

bool FileExists(const std::string& path) {
  return !path.empty() && plat::GetFileAttributes(path) != plat::INVALID_FILE_ATTRIBUTES;
}

// From now on only WinHelp is used.
void UninitialiseHtmlHelp(HelpState& help) {
  // With a cookie of 0 the closing call is skipped; dropping the entry alone stops further HTML
  // help calls.
  if (help.htmlHelp && help.cookie != 0) help.htmlHelp(0, "", ui::HH_UNINITIALIZE, help.cookie);
  help.htmlHelp = nullptr;
}

void SetUpWindowType(HelpState& help) {
  // Set before the query, so a failed query is not repeated and the path chosen in the else branch
  // stays.
  help.windowTypeSetUp = true;
  const std::string withNewWindow = help.htmlHelpFile + kNewWindowType;
  const HelpWindowType* existing = nullptr;
  // The call fills in a pointer, not a record, so it takes a nonzero result and a non-null pointer
  // before the record is copied.
  if (help.htmlHelp(0, withNewWindow, ui::HH_GET_WIN_TYPE,
                    reinterpret_cast<uintptr_t>(&existing)) != 0 &&
      existing != nullptr) {
    help.windowType = *existing;
    help.windowType.name = kOwnWindowType;
    help.windowType.caption = kHelpCaption;
    help.windowType.contents = help.contentsTarget;
    help.windowType.index = help.indexTarget;
    help.windowType.startPage = help.startPageTarget;
    help.windowType.home = help.homeTarget;
    help.windowType.jump1Text = "Web Site";
    help.windowType.jump1Url = help.webSiteUrl;
    help.windowType.jump2Text = "Upgrade Center";
    help.windowType.jump2Url = help.upgradeUrl;
    help.htmlHelpPath = withNewWindow;
  } else {
    help.htmlHelpPath = help.htmlHelpFile + ">" + kOwnWindowType;
  }
}

void HelpWithFallback(HelpState& help, ui::HWND caller, ui::UINT htmlCommand, uintptr_t htmlData,
                      ui::UINT winCommand, uintptr_t winData) {
  if (ShowHtmlHelp(help, caller, htmlCommand, htmlData) == 0) {
    ui::WinHelp(caller, help.winHelpFile, winCommand, winData);
  }
}

}  // namespace

HelpState& Help() {
  static HelpState state;
  return state;
}

void LoadHelpLinks(HelpState& help) {
  const plat::SettingsKey key = plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, kHelpSettingsKey);
  // Without the key both addresses keep their present values; with the key, a value that is not
  // there empties its address.
  if (!key) return;
  help.webSiteUrl = key.queryString("WebSite").value_or("");
  help.upgradeUrl = key.queryString("UpgradeCenter").value_or("");
}

int ShowHtmlHelp(HelpState& help, ui::HWND caller, ui::UINT command, uintptr_t data) {
  if (!help.htmlHelp) return 0;
  if (!help.windowTypeSetUp) SetUpWindowType(help);
  help.htmlHelp(0, help.htmlHelpPath, ui::HH_SET_WIN_TYPE, reinterpret_cast<uintptr_t>(&help.windowType));
  if (help.htmlHelp(caller, help.htmlHelpPath, command, data) != 0) return 1;
  // A refused request still counts as taken while the .CHM file exists, so WinHelp does not open
  // as well. Only a missing file ends HTML help for good.
  if (FileExists(help.htmlHelpFile)) return 1;
  UninitialiseHtmlHelp(help);
  return 0;
}

void RunHelpCommand(HelpState& help, ui::HWND caller, ui::UINT command) {
  static const char kEmptyKey[] = "";
  switch (command) {
    case kHelpContents:
      HelpWithFallback(help, caller, ui::HH_DISPLAY_TOC, 0, ui::HELP_CONTENTS, 0);
      break;
    case kHelpKeyboard:
    case kHelpMouse:
      // The command number itself serves as the context number in both help systems.
      HelpWithFallback(help, caller, ui::HH_HELP_CONTEXT, command, ui::HELP_CONTEXT, command);
      break;
    case kHelpSearch:
      HelpWithFallback(help, caller, ui::HH_DISPLAY_INDEX, 0, ui::HELP_PARTIALKEY,
                       reinterpret_cast<uintptr_t>(kEmptyKey));
      break;
    case kHelpHowToUse:
      if (help.htmlHelp && FileExists(help.htmlHelpFile) &&
          help.htmlHelp(caller, kHowToUseHtml, ui::HH_DISPLAY_TOC, 0) != 0) {
        break;
      }
      // Reached when HTML help has no entry, its file is missing or the call was refused. Unlike
      // in ShowHtmlHelp, a refusal alone is enough here to switch later requests to WinHelp.
      UninitialiseHtmlHelp(help);
      ui::WinHelp(caller, kHowToUseWinHelp, ui::HELP_CONTENTS, 0);
      break;
    default:
      break;
  }
}

void ShowContextHelp(HelpState& help, ui::HWND caller, ui::UINT helpId) {
  HelpWithFallback(help, caller, ui::HH_HELP_CONTEXT, helpId, ui::HELP_CONTEXT, helpId);
}

void ShowCommonDialogHelp(HelpState& help, ui::HWND caller) {
  ShowContextHelp(help, caller, kCommonDialogHelpContext);
}

}  // namespace kx::acq
