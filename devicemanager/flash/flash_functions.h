// "Save Flash" and "Restore Flash" on the selected entry: the instrument's configuration image
// saved to, or written back from, "<serial>.bin" in the program folder (flash_image.h). Both
// connect to the entry's instrument first (a failure to connect is not reported; the commands
// then get no replies) and end with their finish message. The save leaves the connection open;
// the restore closes it. A restore whose image the instrument does not hold afterwards (it
// stopped answering or did not take a byte) ends with the communication error instead.
#pragma once

#include <string>

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"

namespace kx::dm {

// `appVersion` is the program's "major.minor" version text (the file's version mark).
void SaveFlashFunction(CommandTransport& transport, const TMyGlobals& entry, const std::string& appVersion);
void RestoreFlashFunction(CommandTransport& transport, const TMyGlobals& entry);

// The flash file of an entry in the program folder; nothing for a serial number that is not
// plain (letters and digits only), which never becomes a file name.
std::optional<std::string> FlashFilePath(const std::string& programFolder, const std::string& serialNumber);

}  // namespace kx::dm
