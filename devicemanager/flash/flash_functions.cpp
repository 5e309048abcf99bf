// Save Flash and Restore Flash with their connection, file and messages.
#include "devicemanager/flash/flash_functions.h"

#include "devicemanager/devices/entry_link.h"
#include "devicemanager/devices/device_queries.h"
#include "devicemanager/flash/flash_image.h"
#include "devicemanager/globals/global_helpers.h"
#include "platform/file.h"
#include "platform/staged_copy.h"
#include "ui/window/message_box.h"

namespace kx::dm {
namespace {

void connect(CommandTransport& t, const TMyGlobals& entry) {
  t.state().currentPortType = EntryPortType(entry);
  if (entry.portType == PORT_SERIAL) {
    try {
      OpenEntryPort(t, entry.address);
    } catch (const EComError&) {
      // Not reported: the commands then get no replies.
    }
  } else {
    ConnectEntryTcp(t, entry, entry.ipText);
  }
}

void tell(CommandTransport& t, const std::string& text) { ui::MessageBox(t.state().mainWindow, text, "", ui::MB_OK); }

std::optional<std::vector<std::uint8_t>> readFile(const std::string& path) {
  plat::File file = plat::File::Open(path, plat::File::Access::Read, plat::File::Share::ReadWrite,
                                     plat::File::Disposition::OpenExisting);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes(kFlashFileBytes + 1);
  plat::DWORD done = 0;
  if (!file.read(bytes.data(), static_cast<plat::DWORD>(bytes.size()), &done)) return std::nullopt;
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::optional<std::string> FlashFilePath(const std::string& programFolder, const std::string& serialNumber) {
  if (!IsPlainName(serialNumber)) return std::nullopt;
  return programFolder + "/" + FlashFileName(serialNumber);
}

void SaveFlashFunction(CommandTransport& t, const TMyGlobals& entry, const std::string& appVersion) {
  connect(t, entry);
  if (FlashModelSupported(entry.modelCode)) {
    const auto path = FlashFilePath(t.state().programFolder, entry.serialNumber);
    const auto image = path ? ReadFlashImage(ExchangeOf(t, EntryPortType(entry))) : std::nullopt;
    if (!path) {
      tell(t, "Invalid serial number \"" + entry.serialNumber + "\".");
      return;
    }
    if (!image) {
      tell(t, kCommunicationError);
      return;
    }
    // Put in place whole and synced (with the replaced file's permissions), so that a save that
    // fails or is stopped part-way keeps the image of the last save.
    const std::vector<std::uint8_t> bytes = FlashFileBytes(FlashVersionMark(appVersion), *image);
    if (!plat::StagedCopy::WriteWhole(*path, bytes.data(), bytes.size())) {
      tell(t, "Cannot write " + *path + ".");
      return;
    }
  }
  tell(t, kSaveFlashFinished);
}

void RestoreFlashFunction(CommandTransport& t, const TMyGlobals& entry) {
  connect(t, entry);
  const auto path = FlashFilePath(t.state().programFolder, entry.serialNumber);
  const auto bytes = path ? readFile(*path) : std::nullopt;
  if (!bytes) {
    tell(t, "Cannot open " + (path ? *path : FlashFileName(entry.serialNumber)) + ".");
    return;
  }
  switch (CheckFlashFile(*bytes, entry.serialNumber)) {
    case FlashFileCheck::OldVersion: return;
    case FlashFileCheck::NotCompatible: tell(t, kFlashNotCompatible); return;
    case FlashFileCheck::Ok: break;
  }
  const CommandExchange exchange = ExchangeOf(t, EntryPortType(entry));
  for (const InstrumentCommand& command : FlashRestoreCommands(*bytes)) exchange(command.text, command.mode);
  // The byte writes get no reply, so the image is read back: only an instrument that holds the
  // file's image is reported as restored.
  const bool restored = FlashImageHeld(ReadFlashImage(exchange), *bytes);
  ReleaseEntry(t, EntryPortType(entry));
  tell(t, restored ? kRestoreFlashFinished : kCommunicationError);
}

}  // namespace kx::dm
