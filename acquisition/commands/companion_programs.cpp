// Starting the companion programs (see companion_programs.h).
#include "acquisition/commands/companion_programs.h"

#include <algorithm>

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/messages/message_boxes.h"
#include "acquisition/view/program_scaling.h"
#include "platform/filenames.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/timer.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

constexpr StringId kCannotExecute = static_cast<StringId>(121);
// The buffer in RunAddOnCommand is one character larger, for the terminating null.
constexpr unsigned kAddOnKeyChars = 259;
// Wakes the wait for the playback program to look whether it has ended.
constexpr std::uintptr_t kPlaybackWaitTimer = 0x127;
// With no other message arriving, the end of the playback program is noticed within about this
// time.
constexpr ui::UINT kPlaybackWaitCheckMs = 100;

// Every start here goes through this function. Ended companions are dropped first, so the list
// does not grow with each start. An empty argument list gives nullopt silently; a failed start
// tells the user the program and the error number, then gives nullopt.
std::optional<plat::ProcessRef> Start(ProgramState& s, ui::HWND owner, const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  ReapCompanions(s);
  plat::DWORD error = 0;
  std::optional<plat::ProcessRef> process = plat::SpawnProcess(arguments, plat::SpawnOptions{}, &error);
  if (!process) {
    WarnBoxSs(owner, kCannotExecute, arguments.front(), std::to_string(error));
    return std::nullopt;
  }
  s.companions.push_back(*process);
  return process;
}

// The playback program's arguments for `path` (none when there is no file).
std::vector<std::string> PlaybackArguments(const std::string& path) {
  std::vector<std::string> arguments = {kPlaybackProgram};
  if (!path.empty()) arguments.push_back(path);
  return arguments;
}

}  // namespace

// Cuts at the first blank only: "AB12 Data Acquisition" gives "Data Acquisition", and a title
// without a blank gives an empty string.
std::string TitleTail(std::string_view title) {
  const std::size_t model = title.find(' ');
  if (model == std::string_view::npos) return {};
  return std::string(title.substr(model + 1));
}

bool ProgramExists(const std::string& name) { return !plat::ResolveProgram(name).empty(); }

// An unquoted program path may itself hold blanks, so ever longer prefixes are tried and the
// shortest one that isProgram accepts wins. For "C:\My Tools\view.exe -x", "C:\My" is refused,
// then "C:\My Tools\view.exe" is taken and "-x" is split off as an argument.
std::vector<std::string> CommandLineWords(std::string_view line, const ProgramCheck& isProgram) {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  line.remove_prefix(first);
  if (line.front() != '"') {
    for (std::size_t blank = line.find(' '); blank != std::string_view::npos; blank = line.find(' ', blank + 1)) {
      const std::string program(line.substr(0, blank));
      if (!isProgram(program)) continue;
      std::vector<std::string> words = {program};
      for (std::string& word : plat::SplitCommandLine(line.substr(blank))) words.push_back(std::move(word));
      return words;
    }
    // The loop tests only text that ends before a blank, so a path with blanks and no arguments is
    // tested here as a whole.
    if (isProgram(std::string(line))) return {std::string(line)};
  }
  // Quoted lines, and lines in which no program was found, are split by the usual rules; a wrong
  // name then shows up as a failed start.
  return plat::SplitCommandLine(line);
}

std::vector<std::string> AddOnArguments(std::string_view commandLine, const std::string& library,
                                        std::string_view titleTail, int channel, const ProgramCheck& isProgram) {
  std::vector<std::string> arguments = CommandLineWords(commandLine, isProgram);
  // No program, no options: the list stays empty and Start does nothing.
  if (arguments.empty()) return arguments;
  std::string tail(titleTail);
  // "Data Acquisition" is passed as "-NData_Acquisition", without blanks.
  std::replace(tail.begin(), tail.end(), ' ', '_');
  arguments.push_back("-D" + library);
  arguments.push_back("-N" + tail);
  arguments.push_back("-I" + std::to_string(channel));
  return arguments;
}

bool StartCompanion(ProgramState& s, ui::HWND owner, const std::vector<std::string>& arguments) {
  return Start(s, owner, arguments).has_value();
}

bool StartZezadod(ProgramState& s, ui::HWND owner) {
  // A failed start also clears the reference to an earlier toolbar.
  s.toolbar = Start(s, owner, {kToolbarProgram, s.libraryPath});
  return s.toolbar.has_value();
}

void StartPlayback(ProgramState& s, ui::HWND owner) {
  StartCompanion(s, owner, PlaybackArguments(s.recording.lastRecordedPath));
}

// Returns 1 when nothing was started, else 0, even if the wait ended early. Commands are still
// dispatched during the wait, so state may change and the window may be gone on return; callers
// must check it.
int RunAndWait(ProgramState& s, ui::HWND window, const std::vector<std::string>& arguments) {
  const std::optional<plat::ProcessRef> process = Start(s, window, arguments);
  if (!process) return 1;
  ui::ShowWindow(window, ui::SW_MINIMIZE);
  // The timer only wakes the loop; its procedure keeps it away from the window's own timers.
  ui::SetTimer(window, kPlaybackWaitTimer, kPlaybackWaitCheckMs, [](ui::HWND, ui::UINT, std::uintptr_t, ui::DWORD) {});
  // Until the program ends, also when the user restores the window meanwhile: the program may
  // still have the file open.
  while (plat::IsProcessAlive(*process) && ui::IsWindow(window)) {
    ui::MSG msg;
    if (!ui::GetMessage(&msg)) {
      // The quit message was taken by this inner loop, so it is posted again for the outer one.
      ui::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    ui::TranslateMessage(&msg);
    ui::DispatchMessage(&msg);
  }
  if (ui::IsWindow(window)) {
    ui::KillTimer(window, kPlaybackWaitTimer);
    // A window the user has already restored is left as it is.
    if (ui::IsIconic(window)) ui::ShowWindow(window, ui::SW_RESTORE);
  }
  ReapCompanions(s);
  return 0;
}

int RunPlaybackAndWait(ProgramState& s, ui::HWND window, const std::string& path) {
  return RunAndWait(s, window, PlaybackArguments(path.empty() ? s.recording.lastRecordedPath : path));
}

void RunAddOnCommand(ProgramState& s, ui::HWND owner, unsigned n) {
  char commandLine[kAddOnKeyChars + 1] = {};
  // Command 2001 arrives as n = 1 and reads key F1; a missing key leaves the line empty and
  // nothing starts.
  const std::string key = "F" + std::to_string(n);
  plat::GetPrivateProfileString("Tools", key.c_str(), "", commandLine, sizeof commandLine, kToolsIniName);
  if (commandLine[0] != '\0') RunAddOnCommandLine(s, owner, commandLine);
}

void RunAddOnCommandLine(ProgramState& s, ui::HWND owner, const std::string& commandLine) {
  // The selected waveform's channel: a per-channel dialog that stepped on to other channels
  // leaves the last of them as the current channel.
  const int channel = SelectedWaveformChannel(s);
  // Without a selected waveform the add-on gets "-I-1".
  const int physical = channel < 0 ? -1 : s.channels[static_cast<unsigned>(channel)].physicalChannel;
  StartCompanion(s, owner, AddOnArguments(commandLine, s.libraryPath, TitleTail(s.windowTitle), physical));
}

// The separate reference in s.toolbar is not touched.
void ReapCompanions(WindowState& s) {
  std::erase_if(s.companions, [](const plat::ProcessRef& p) {
    return plat::GetExitCodeProcess(p) != plat::STILL_ACTIVE;
  });
}

}  // namespace kx::acq
