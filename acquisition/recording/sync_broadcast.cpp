// Broadcast Sync Messages (see sync_broadcast.h).
#include "acquisition/recording/sync_broadcast.h"

#include "acquisition/display/display_modes.h"
#include "common/parameter_block.h"
#include "ui/bus/message_bus.h"

namespace kx::acq {

namespace {
constexpr ui::UINT kRecord = 105;
constexpr std::uint16_t kNoChannelTrigger = 256;
}  // namespace

void BroadcastSyncCommand(ProgramState& s, ui::UINT command) {
  if ((s.settings.acquisitionFlags & AcquisitionFlag::broadcastSync) == 0 || s.slaveMessage == 0) return;
  if (s.syncSender != 0) return;  // another instance's broadcast reached every instance already
  const AcquisitionControlBlock* cb = s.controlBlock();
  if (command == kRecord && DisplayModeOfHeader(s.header) == DisplayMode::triggeredStorage && cb &&
      cb->triggerSlot == kNoChannelTrigger) {
    return;
  }
  ui::PostMessageToAllTopLevel(s.slaveMessage, command, s.mainWindow);
}

}  // namespace kx::acq
