// Broadcast Sync Messages (see sync_broadcast.h).
#include "acquisition/recording/sync_broadcast.h"

#include "acquisition/recording/recording_session.h"
#include "common/parameter_block.h"
#include "ui/bus/message_bus.h"

namespace kx::acq {

namespace {
constexpr ui::UINT kRecord = 105;
}  // namespace

void BroadcastSyncCommand(ProgramState& s, ui::UINT command) {
  if ((s.settings.acquisitionFlags & AcquisitionFlag::broadcastSync) == 0 || s.slaveMessage == 0) return;
  if (s.syncSender != 0) return;  // another instance's broadcast reached every instance already
  if (command == kRecord && StoresWithoutChannelTrigger(s)) return;
  ui::PostMessageToAllTopLevel(s.slaveMessage, command, s.mainWindow);
}

}  // namespace kx::acq
