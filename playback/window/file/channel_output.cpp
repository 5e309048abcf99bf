// Stepping through the per-channel output files.
#include "playback/window/file/channel_output.h"

#include "playback/file/message_boxes.h"
#include "playback/window/program/file_names.h"

namespace kx::pb {

namespace {

// The next channel to write, or -1.
int NextChannel(ChannelOutput& out) {
  if (!out.visibleOnly) return out.next < out.channels ? out.next++ : -1;
  while (out.next < static_cast<int>(out.slotChannels.size())) {
    // The slot is consumed before it is tested, so an empty one is skipped for good and the next
    // call resumes after it.
    const int slot = out.next++;
    const int channel = out.slotChannels[static_cast<std::size_t>(slot)];
    if (channel < out.channels) return channel;
    if (slot == 1 && channel == out.channels && out.transformRecord >= 0) return out.transformRecord;
  }
  return -1;
}

}  // namespace

int NextChannelOutputFile(ChannelOutput& out, ui::HWND owner) {
  // Closing comes before choosing, so a failed close returns with `next` not yet advanced.
  if (out.file.isOpen() && !out.file.close()) return kCloseFailed;
  const int channel = NextChannel(out);
  if (channel < 0) return kNoChannelLeft;
  std::string name = out.baseName;
  const std::size_t dot = name.find_last_of('.');
  // The new extension keeps the old one's first character: "run.dat" passes 'd', while "run" or
  // "run." passes 'C'.
  const char letter = dot != std::string::npos && dot >= FileNameStart(name) && dot + 1 < name.size() ? name[dot + 1] : 'C';
  // Without this added dot, the cut below would fall at a dot in a folder name, as in "a.b/run".
  if (dot == std::string::npos || dot < FileNameStart(name)) name += ".";
  name = name.substr(0, name.find_last_of('.') + 1) + FormatChannelExtension(letter, channel);
  out.file = plat::File::Open(name, plat::FileAccess::ReadWrite, plat::FileShare::None, plat::FileDisposition::CreateAlways);
  if (!out.file) {
    MessageByIdWithText(owner, PbString::cannotOpen, name);
    return kNoChannelLeft;
  }
  // Set only once the file is open; after a failure both fields still describe the previous
  // channel.
  out.fileName = name;
  out.current = channel;
  return channel;
}

}  // namespace kx::pb
