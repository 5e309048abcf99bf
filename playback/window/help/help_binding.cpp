// Help files, the HTML help window type and the fallback to the older help.
#include "playback/window/help/help_binding.h"

#include "playback/window/program/command_ids.h"
#include "platform/file.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "ui/window/help.h"

namespace kx::pb {

namespace {

// Finds the two help files and sends each help request to HTML help first, turning to WinHelp when
// that is given up. SetUpPlaybackHelp must run before the others, since it fills the paths and the
// cookie they use. The flag htmlBound steers everything: ShowHelpTopic clears it when nothing
// could be shown and the .CHM is not there, and from then on requests go straight to WinHelp.
// EndPlaybackHelp reads the same flag to choose which of the two to shut down.
std::string HelpFile(const std::string& name) {
  const std::string inHelp = plat::FindFileNoCase(plat::SystemFolder() + "Help/", name);
  return inHelp.empty() ? plat::ProgramFolder() + name : inHelp;
}

// The first time in a run: the window type ">NewWindow" when HTML help knows it, else ">MyWindow".
void SetupHelpWindowType(PlaybackHelp& help, ui::HWND window) {
  if (help.windowTypeSet) return;
  // Set before the query, so the window type is asked for once even if the answer is no.
  help.windowTypeSet = true;
  const std::string asked = help.htmlHelpFile + ">NewWindow";
  help.htmlHelpPath = ui::HtmlHelp(window, asked, ui::HH_GET_WIN_TYPE, 0) != 0 ? asked : help.htmlHelpFile + ">MyWindow";
}

}  // namespace

PlaybackHelp& Help() {
  static PlaybackHelp help;
  return help;
}

void SetUpPlaybackHelp(PlaybackHelp& help) {
  // Starting from a fresh value also clears windowTypeSet, so the window type is looked up again
  // for the new path.
  help = PlaybackHelp{};
  help.winHelpFile = HelpFile("KIVRELEX.HLP");
  help.htmlHelpFile = HelpFile("KIVRELEX.CHM");
  help.htmlHelpPath = help.htmlHelpFile;
  help.contents = "file:" + help.htmlHelpFile + "::/kpv.hhc";
  help.index = "file:" + help.htmlHelpFile + "::/kpv.hhk";
  help.defaultTopic = "KPV.htm";
  help.homeTopic = help.htmlHelpFile + "::/KPV.htm";
  help.htmlBound = true;
  // HTML help writes its cookie through this address; the same value must be handed back with
  // HH_UNINITIALIZE.
  ui::HtmlHelp(0, "", ui::HH_INITIALIZE, reinterpret_cast<std::uintptr_t>(&help.cookie));
}

int ShowHelpTopic(PlaybackHelp& help, ui::HWND window, ui::UINT command, std::uintptr_t data) {
  if (!help.htmlBound) return 0;
  SetupHelpWindowType(help, window);
  if (const ui::HWND shown = ui::HtmlHelp(window, help.htmlHelpPath, command, data); shown != 0) return static_cast<int>(shown);
  // With the file present, 1 tells the callers not to open WinHelp as well, although no window
  // came up.
  if (plat::GetFileAttributes(help.htmlHelpFile) != plat::INVALID_FILE_ATTRIBUTES) return 1;
  ui::HtmlHelp(0, "", ui::HH_UNINITIALIZE, help.cookie);
  help.htmlBound = false;
  return 0;
}

void ShowContextHelp(PlaybackHelp& help, ui::HWND window, ui::UINT context) {
  if (ShowHelpTopic(help, window, ui::HH_HELP_CONTEXT, context) == 0)
    ui::WinHelp(window, help.winHelpFile, ui::HELP_CONTEXT, context);
}

void ShowHelpCommand(PlaybackHelp& help, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdHelpContents:
      if (ShowHelpTopic(help, window, ui::HH_DISPLAY_TOC, 0) == 0)
        ui::WinHelp(window, help.winHelpFile, ui::HELP_CONTENTS, 0);
      return;
    case kCmdHelpKeyboard:
    case kCmdHelpMouse:
      // The command number itself serves as the help context number.
      ShowContextHelp(help, window, command);
      return;
    case kCmdHelpSearch: {
      static const char kEmptyKey[] = "";
      if (ShowHelpTopic(help, window, ui::HH_DISPLAY_INDEX, 0) == 0)
        ui::WinHelp(window, help.winHelpFile, ui::HELP_PARTIALKEY, reinterpret_cast<std::uintptr_t>(kEmptyKey));
      return;
    }
    case kCmdHowToUseHelp:
      // This topic lives in another help file, so it bypasses ShowHelpTopic and its window type.
      if (help.htmlBound && plat::GetFileAttributes(help.htmlHelpFile) != plat::INVALID_FILE_ATTRIBUTES &&
          ui::HtmlHelp(window, "HTMHLP98.CHM", ui::HH_DISPLAY_TOC, 0) != 0)
        return;
      // Without the program's help file, or when that fails, HTML help is given up for the run.
      if (help.htmlBound) {
        ui::HtmlHelp(0, "", ui::HH_UNINITIALIZE, help.cookie);
        help.htmlBound = false;
      }
      ui::WinHelp(window, "WINHELP.HLP", ui::HELP_CONTENTS, 0);
      return;
    default:
      return;
  }
}

void EndPlaybackHelp(PlaybackHelp& help) {
  if (help.htmlBound) {
    ui::HtmlHelp(0, "", ui::HH_UNINITIALIZE, help.cookie);
    help.htmlBound = false;
  } else {
    // WinHelp is called here only after htmlBound is cleared, so it needs quitting only in this
    // branch.
    ui::WinHelp(0, help.winHelpFile, ui::HELP_QUIT, 0);
  }
}

}  // namespace kx::pb
