// The "Upload Status" dialog (frmUpload): a firmware HEX file chosen for the selected instrument
// is checked whole (marker line, every record, the file name against the connection) and then
// sent line by line into the instrument's loader, with the progress shown. The upload stops at
// the first line the loader does not acknowledge, and "Cancel" stops it before the next line;
// success is reported after the last line. A TCP connection that cannot be made is reported and
// leaves the dialog open with its buttons enabled. A serial instrument's port is opened by the
// caller; an Ethernet instrument is connected for the upload and disconnected afterwards.
#pragma once

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kUploadTemplate[] = "frmUpload";
enum : int { kUploadFileName = 4301, kUploadBrowse = 4302, kUploadNow = 4303, kUploadProgress = 4304 };

void ShowFirmwareUpload(ui::HWND owner, CommandTransport& transport, const TMyGlobals& entry);

}  // namespace kx::dm
