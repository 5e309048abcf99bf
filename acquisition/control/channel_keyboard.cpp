// The keyboard's channel work between two keys (see channel_keyboard.h).
#include "acquisition/control/channel_keyboard.h"

namespace kx::acq {

bool ChannelBeingAssigned(const WindowState& s) {
  return s.channelKeys && s.channelKeys->assignment && s.channelKeys->assignment->active();
}

bool ChannelKeysBusy(const ProgramState& s) { return (s.channelKeys && s.channelKeys->entry) || ChannelBeingAssigned(s); }

}  // namespace kx::acq
