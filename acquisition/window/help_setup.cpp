// Help files and their set-up.
#include "acquisition/window/help_setup.h"

#include "platform/filenames.h"
#include "platform/folders.h"
#include "ui/window/help.h"

namespace kx::acq {
namespace {

// `name` in the help folder under the system folder when it is there, else in the program's
// folder.
std::string HelpFile(const std::string& name) {
  // An empty result means the file was not found; the fallback path is then returned without a
  // check that it exists.
  const std::string inHelp = plat::FindFileNoCase(plat::SystemFolder() + "Help/", name);
  return inHelp.empty() ? plat::ProgramFolder() + name : inHelp;
}

// The letter is a character code: '1' (49) selects KX419ANT.CHM, the number 1 would take the
// default.
const char* HtmlHelpName(std::uint8_t letter) {
  switch (letter) {
    case '-': return "KX407ANT.CHM";
    case '1': return "KX419ANT.CHM";
    case '7': return "KX432ANT.CHM";
    default: return "KX812AC.CHM";
  }
}

}  // namespace

void SetUpHelp(HelpState& help, std::uint8_t deviceLetter) {
  help.winHelpFile = HelpFile("KX812AC.HLP");
  help.htmlHelpFile = HelpFile(HtmlHelpName(deviceLetter));
  // The targets embed htmlHelpFile, so the file has to be chosen before them.
  help.contentsTarget = "file:" + help.htmlHelpFile + "::/Kivrel Pro.hhc";
  help.indexTarget = "file:" + help.htmlHelpFile + "::/Kivrel Pro.hhk";
  help.startPageTarget = "file:" + help.htmlHelpFile + "::/htm/helpcontents1.htm";
  help.homeTarget = help.htmlHelpFile + "::/Acquisition.htm";
  LoadHelpLinks(help);
  help.htmlHelp = [](ui::HWND caller, const std::string& file, ui::UINT command, uintptr_t data) {
    return ui::HtmlHelp(caller, file, command, data);
  };
  // HTML Help stores its cookie through this pointer, and EndHelp hands the value back to
  // uninitialise.
  help.htmlHelp(0, "", ui::HH_INITIALIZE, reinterpret_cast<uintptr_t>(&help.cookie));
}

void EndHelp(HelpState& help) {
  // The htmlHelp callback doubles as the mark that HTML help was set up; a zero cookie skips the
  // uninitialise call.
  if (help.htmlHelp) {
    if (help.cookie != 0) help.htmlHelp(0, "", ui::HH_UNINITIALIZE, help.cookie);
    help.htmlHelp = nullptr;
  } else {
    ui::WinHelp(0, help.winHelpFile, ui::HELP_QUIT, 0);
  }
}

}  // namespace kx::acq
