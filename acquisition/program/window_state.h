// The main window and what its procedure keeps between messages: the window and menu handles,
// the registered messages, the companion programs started, the keyboard and mouse state, and
// the enable codes the menu's channel commands were last given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "acquisition/program/mouse_state.h"
#include "platform/process.h"
#include "ui/base/win_types.h"

namespace kx::acq {

struct ChannelKeyboard;  // acquisition/control/channel_keyboard.h

// The enable codes last given to the menu; unknown until the first update.
struct MenuStateCache {
  std::optional<std::uint8_t> noWaveform, noChannel, noSettings;
};

struct WindowState {
  ui::HWND mainWindow = 0;
  ui::HMENU menu = 0;
  std::string windowTitle;
  ui::UINT helpMessage = 0, fullMessage = 0, slaveMessage = 0, alarmMessage = 0, percentMessage = 0;
  int nestingDepth = 0;
  bool toolbarOn = false;
  std::optional<plat::ProcessRef> toolbar;  // the toolbar process started last
  std::vector<plat::ProcessRef> companions;  // started companion programs not yet seen to end
  ui::HWND syncSender = 0;              // the instance whose broadcast command runs now (0 none)
  bool alwaysOnTop = false;

  MouseState mouse;                     // selection, drags and the level marker
  MenuStateCache menuCache;             // what the menu's channel commands were last given
  bool channelDialogOpen = false;
  bool helpMode = false;                // the next command is a help request
  bool menuOpen = false;
  bool ctrlDown = false, shiftDown = false;
  int wheelRemainder = 0;
  bool placementPending = false;        // the window is placed at the first chance
  int windowX = 0, windowY = 0;         // outer position, kept for the parameter file

  std::shared_ptr<ChannelKeyboard> channelKeys;  // typed channel list, channel assignment
};

}  // namespace kx::acq
