// The remote event and storage modes (see remote_modes.h).
#include "acquisition/recording/remote_modes.h"

#include "acquisition/control/reconfiguration.h"
#include "acquisition/menu/program_menu.h"
#include "acquisition/program/state_queries.h"
#include "common/control_block.h"
#include "ui/window/menu.h"
#include "ui/window/window.h"

namespace kx::acq {
namespace {

int ModeOf(std::uint16_t options, std::uint16_t on, std::uint16_t two) {
  if ((options & on) == 0) return 0;
  return (options & two) ? 2 : 1;
}

std::uint16_t BitsOf(int mode, std::uint16_t on, std::uint16_t two) {
  if (mode == 0) return 0;
  return static_cast<std::uint16_t>(on | (mode == 2 ? two : 0));
}

void CheckPair(WindowState& s, ui::UINT mode1Item, ui::UINT mode2Item, int mode) {
  ui::CheckMenuItem(s.menu, mode1Item, ui::MF_BYCOMMAND | (mode == 1 ? ui::MF_CHECKED : ui::MF_UNCHECKED));
  ui::CheckMenuItem(s.menu, mode2Item, ui::MF_BYCOMMAND | (mode == 2 ? ui::MF_CHECKED : ui::MF_UNCHECKED));
}

}  // namespace

RemoteModes RemoteModesOf(const DataFileHeader& h) {
  return {ModeOf(h.storageOptions, kStorageRemoteEventOn, kStorageRemoteEventMode2),
          ModeOf(h.storageOptions, kStorageRemoteStorageOn, kStorageRemoteStorageMode2)};
}

void StoreRemoteModes(DataFileHeader& h, RemoteModes m) {
  constexpr std::uint16_t kAll =
      kStorageRemoteEventOn | kStorageRemoteStorageOn | kStorageRemoteEventMode2 | kStorageRemoteStorageMode2;
  h.storageOptions = static_cast<std::uint16_t>((h.storageOptions & ~kAll) |
                                                BitsOf(m.events, kStorageRemoteEventOn, kStorageRemoteEventMode2) |
                                                BitsOf(m.storage, kStorageRemoteStorageOn, kStorageRemoteStorageMode2));
}

void UpdateRemoteMenus(ProgramState& s) {
  if (s.menu == 0 && s.mainWindow) s.menu = ui::GetMenu(s.mainWindow);
  if (s.menu == 0) return;
  const RemoteModes modes = RemoteModesOf(s.header);
  CheckPair(s, kCmdRemoteEventsPlus, kCmdRemoteEventsMinus, modes.events);
  CheckPair(s, kCmdRemoteStorage1, kCmdRemoteStorage0, modes.storage);
  EnableMenuCommand(s, kCmdInsertMark, !InsertMarkGrayed(modes));
  EnableMenuCommand(s, kCmdInsertCommentedMark, (s.parameterFile.block.markOptions & 0x01) == 0);
}

void RunRemoteModeCommand(ProgramState& s, ui::HWND window, ui::UINT command) {
  const RemoteModes modes = NextRemoteModes(RemoteModesOf(s.header), command, s.remoteModesExclusive);
  StoreRemoteModes(s.header, modes);
  UpdateRemoteMenus(s);
  // The device takes the modes with its stop and start commands; a recording that stores now
  // takes them at its next arm.
  if (s.acquisitionOpen && s.scanStarted && !Storing(s)) {
    // The configuration is applied again from the channel table as it is now: the header's
    // records were only its copy at the last channel selection, without the calibrations,
    // scales, units and digital display changed since.
    s.headerRecords.clear();
    for (unsigned c : s.scanOrder) s.headerRecords.push_back(s.channels[c]);
    s.header.channelCount = static_cast<std::uint16_t>(s.scanOrder.size());
    ReconfigureAcquisition(s);
  }
  ui::InvalidateRect(window, nullptr, false);
}

}  // namespace kx::acq
