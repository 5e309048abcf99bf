// Display modes and Pause Graphics.
#include "acquisition/commands/display_mode_commands.h"

#include "acquisition/commands/command_dispatch.h"
#include "acquisition/control/acquisition_control.h"
#include "acquisition/display_dialogs/trigger_dialog.h"
#include "acquisition/menu/menu_checks.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/mouse/level_drag.h"
#include "acquisition/program/state_queries.h"
#include "acquisition/view/program_display.h"
#include "acquisition/view/program_scaling.h"
#include "platform/ticks.h"
#include "ui/window/menu.h"
#include "ui/window/message_queue.h"
#include "ui/window/messages.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

// The longest wait for the compressor to take a display restart.
constexpr unsigned kRestartWaitMs = 2000;

int WaveformOfChannel(const ProgramState& s, unsigned channel) {
  const DisplaySettings* st = ShownDisplay(s);
  if (st == nullptr) return -1;
  for (int k = 0; k < st->waveforms.waveformCount; ++k) {
    if (st->channels[static_cast<std::size_t>(k)] == static_cast<int>(channel)) return k;
  }
  return -1;
}

// The trigger slope the display follows: 1 rising, -1 falling, 0 while scrolling or without
// a trigger channel.
void SetTriggerSlope(ProgramState& s, DisplayMode mode) {
  AcquisitionControlBlock* cb = s.controlBlock();
  if (cb == nullptr) return;
  if (IsScrollMode(mode, s.header)) {
    cb->triggerSlope = 0;
    return;
  }
  const unsigned t = triggerChannel(s.header);
  const bool triggered = mode == DisplayMode::triggered ||
                         (!(s.header.fileFlags & kFileFreeRun) && t < kChannelTableSize && s.enabled[t]);
  if (triggered && cb->triggerSlot < 255) cb->triggerSlope = CountTriggerSlope(s.header, s.triggerRecord());
}

// The mode's text (or "Paused") on the first line, with the status panel.
void ShowStatusText(ui::HWND window) {
  if (window) ui::InvalidateRect(window, nullptr, false);
}

// What every mode switch does after the mode is set. The display restarts, so that its next
// paint resets the counters: the control block then carries the new mode's trigger level, slot
// and slope.
void AfterModeChange(ProgramState& s, ui::HWND window) {
  const DisplayMode mode = CurrentDisplayMode(s);
  PublishFileHeader(s);
  CheckDisplayModeItems(s);
  RestartLiveDisplay(s, window);
  RelayoutDisplay(s, window);
  SetTriggerSlope(s, mode);
  if (!s.graphicsPaused) ShowStatusText(window);
}

void RunTriggerMode(ProgramState& s, ui::HWND window, int requested) {
  TriggerDialogInput in;
  in.mode = requested;
  in.rules = FieldRulesOf(s);
  in.state = &s;
  in.waveformOf = [&s](unsigned c) { return WaveformOfChannel(s, c); };
  in.secondsPerScan = s.header.sampleInterval;
  const DisplayMode before = CurrentDisplayMode(s);
  const bool scrolledBefore = IsScrollMode(before, s.header);
  bool setLevel = false;
  if (!RunTriggerDialog(window, in, s.header, setLevel)) return;
  s.header.triggerLevelWord = AcceptedLevelWord(s.header.triggerLevelWord, requested);
  SetDisplayMode(s, static_cast<DisplayMode>(requested));
  const DisplayMode mode = CurrentDisplayMode(s);
  if (mode != before || IsScrollMode(mode, s.header) != scrolledBefore) {
    AfterModeChange(s, window);
  } else {
    // The same mode with a new trigger channel, slope or Free Run: the counters take them.
    RestartLiveDisplay(s, window);
  }
  if (setLevel) StartLevelDrag(s, window);
}

void SwitchScrollMode(ProgramState& s, ui::HWND window) {
  const DisplayMode before = CurrentDisplayMode(s);
  DisplayMode next = DisplayMode::scroll;
  if (before == DisplayMode::scroll) {
    next = (s.header.triggerLevelWord & kTriggeredStorage) ? DisplayMode::triggeredStorage : DisplayMode::oscilloscope;
  }
  SetDisplayMode(s, next);
  AfterModeChange(s, window);
}

// Waits, dispatching nothing, until the compressor took the display restart (bounded).
void WaitForDisplayRestart(AcquisitionControlBlock& cb) {
  const std::uint32_t start = plat::GetTickCount();
  while ((atomicControlFlags(cb).load() & ControlFlag::displayRestart) &&
         plat::GetTickCount() - start < kRestartWaitMs) {
    plat::Sleep(10);
  }
}

void PauseGraphics(ProgramState& s, ui::HWND window) {
  s.graphicsPaused = !s.graphicsPaused;
  CheckMenuCommand(s, kCmdPauseGraphics, s.graphicsPaused);
  AcquisitionControlBlock* cb = s.controlBlock();
  if (s.graphicsPaused) {
    if (cb) atomicControlFlags(*cb).fetch_or(ControlFlag::displaySuspended);
  } else {
    if (cb) {
      atomicControlFlags(*cb).fetch_or(ControlFlag::displayRestart);
      atomicControlFlags(*cb).fetch_and(static_cast<std::uint8_t>(~ControlFlag::displaySuspended));
      if (s.compressorStarted) WaitForDisplayRestart(*cb);
    }
    RestartLiveDisplay(s, window);
  }
  ShowStatusText(window);
}

}  // namespace

void SetDisplayMode(ProgramState& s, DisplayMode mode) {
  s.displayMode = mode;
  if (mode == DisplayMode::scroll) {
    s.header.triggerOptions = static_cast<std::uint16_t>(s.header.triggerOptions & ~kTriggerNotScroll);
  } else {
    s.header.triggerOptions = static_cast<std::uint16_t>(s.header.triggerOptions | kTriggerNotScroll);
  }
  if (mode == DisplayMode::triggeredStorage) {
    s.header.triggerLevelWord = static_cast<std::uint16_t>(s.header.triggerLevelWord | kTriggeredStorage);
  } else if (mode != DisplayMode::scroll) {
    s.header.triggerLevelWord = static_cast<std::uint16_t>(s.header.triggerLevelWord & ~kTriggeredStorage);
  }
}

bool DispatchDisplayModeCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  switch (command) {
    case kCmdScrollMode: SwitchScrollMode(s, window); return true;
    case kCmdOscilloscopeMode: RunTriggerMode(s, window, kOscilloscopeMode); return true;
    case kCmdTriggeredStorage: RunTriggerMode(s, window, kTriggeredStorageMode); return true;
    case kCmdPauseGraphics: PauseGraphics(s, window); return true;
    default: return false;
  }
}

}  // namespace kx::acq
