// ProgramEdition: what makes one edition of the playback program differ from the other where the
// window asks. KIVREL32 runs the standard edition; the memory-card edition (KPVCARD) hands its own
// record to RunPlaybackProgram. The file layer's differences sit behind the FileEdition the record
// makes; the window's differences are the few fields below.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "playback/file/open_file_state.h"
#include "playback/file/time_positions.h"
#include "ui/base/win_types.h"
#include "ui/window/menu.h"

namespace kx::pb {

struct PlaybackProgram;

struct ProgramEdition {
  // The file layer's edition for the program's files (nothing: the standard edition).
  std::function<std::unique_ptr<FileEdition>()> makeFileEdition;
  // Whether the window takes part in the synchronisation of playback windows (KivrelSync,
  // KivrelCmd, KivrelTime and the sync commands).
  bool synchronises = true;
  // The registered message the window listens to after a successful start ("" none) and what it
  // does for one whose wParam's low word is alarmCode and whose lParam is 0. Handled at every
  // nesting depth, also while a dialog of the window is open.
  std::string alarmMessage;
  ui::WPARAM alarmCode = 0;
  std::function<void(PlaybackProgram&, ui::HWND)> onAlarm;

  // The edition's changes to the menu bar before it is registered (its accelerators follow the
  // hints of the items it keeps and adds).
  std::function<void(std::vector<ui::MenuTemplateItem>& bar)> editMenu;
  // The commands the edition handles itself, asked before the shared dispatcher (after autoscroll
  // was stopped and the selection cleared): true when it took the command.
  std::function<bool(PlaybackProgram&, ui::HWND, ui::UINT)> command;
  // File Save of the viewed file (Save, Save and Open Next, the save questions): 0 saved, 1 not.
  // Nothing: the playback program's save of data files.
  std::function<int(PlaybackProgram&)> save;
  // Whether the status line's times show the fraction of a second when the parameter file asks.
  bool fractionalSecondTexts = true;
  // Whether a channel's input-type word can block its calibration items.
  bool calibrationByInputType = true;
  // Compression (207) after a nonzero answer of its dialog (-1: "M&aximum") and the compression
  // chosen (n, or -k when expanded): true when the view is to be built again even though the
  // compression did not change (the edition may re-read a recording still being written first).
  // Nothing: only a changed compression rebuilds it.
  std::function<bool(PlaybackProgram&, ui::HWND, int answer, long compression)> compressionChosen;
  // Save As is about to read the viewed file: the edition may read a recording still being
  // written up to the moment first (the window's cursor and time marker then stand where the
  // file is read from). Nothing: the file is read as last refreshed.
  std::function<void(PlaybackProgram&, ui::HWND)> beforeExport;
  // Go to Time's dialog on the edition's time base, opened at the time of `cursorSample`: 1 with
  // the scan of the chosen time, 0 on Cancel. Nothing: the playback program's dialog.
  std::function<int(PlaybackProgram&, ui::HWND, std::int64_t cursorSample, const PositionView&, std::int64_t& scan)>
      goTimeDialog;
  // The edition's own menu rules, applied last when the title and menus are refreshed.
  std::function<void(PlaybackProgram&, ui::HMENU)> refreshMenus;
  // The edition's own texts and dialog templates, registered at the program's start.
  std::function<void()> registerResources;

  // Whether the open file is followed while it is written: by the header's data-byte count unless
  // the edition says otherwise. `followsAtStart`: "-A" starts autoscrolling on it; `followsAtEnd`:
  // autoscrolling to the right keeps following it at the end of the data. (Whether a file is
  // still being written at all is the file layer's question: FileEdition::stillBeingWritten.)
  std::function<bool(const OpenFileState&)> followsAtStart, followsAtEnd;

  bool FollowsAtStart(const OpenFileState& f) const { return followsAtStart ? followsAtStart(f) : f.unfinished(); }
  bool FollowsAtEnd(const OpenFileState& f) const { return followsAtEnd ? followsAtEnd(f) : f.unfinished(); }
};

// KIVREL32's record.
const ProgramEdition& StandardPlaybackEdition();

}  // namespace kx::pb
