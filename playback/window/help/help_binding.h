// The playback program's help: KIVRELEX.HLP and KIVRELEX.CHM in the Help folder of the system
// folder, else beside the program; HTML help first (with its window type, set up once per run)
// and the older help when HTML help has nothing to show.
#pragma once

#include <cstdint>
#include <string>

#include "ui/base/win_types.h"

namespace kx::pb {

struct PlaybackHelp {
  std::string winHelpFile;
  std::string htmlHelpFile;
  std::string htmlHelpPath;  // the file with ">" and its window type appended once set up
  std::string contents, index, defaultTopic, homeTopic;
  bool htmlBound = false;
  std::uintptr_t cookie = 0;
  bool windowTypeSet = false;
};

PlaybackHelp& Help();

// The help files and HTML help's initialisation (the start-up's steps 2 to 4).
void SetUpPlaybackHelp(PlaybackHelp& help);
// HTML help with the command and data: nonzero when shown; 1 when it showed nothing but the .CHM
// is readable; 0 after HTML help was given up (the caller then uses the older help).
int ShowHelpTopic(PlaybackHelp& help, ui::HWND window, ui::UINT command, std::uintptr_t data);
// Context help for a menu item chosen with F1: HTML help, else the older help.
void ShowContextHelp(PlaybackHelp& help, ui::HWND window, ui::UINT context);
// The Help menu's commands 1101-1105: contents, the keyboard and mouse topics, the index and how
// to use help, each from HTML help or else the older help.
void ShowHelpCommand(PlaybackHelp& help, ui::HWND window, ui::UINT command);
void EndPlaybackHelp(PlaybackHelp& help);

}  // namespace kx::pb
