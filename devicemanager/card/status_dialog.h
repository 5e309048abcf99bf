// The "Status" dialog (frmStatus): the memory card and stand-alone recording state of the
// selected instrument, one row per value (card_status.h). The query runs when the dialog opens
// and again on a click on the "Firmware Revision" caption; it only asks, it changes nothing.
// A serial instrument's port is opened by the caller; for an Ethernet instrument the dialog
// connects the TCP client for each query and disconnects it afterwards.
#pragma once

#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kStatusTemplate[] = "frmStatus";
// Row captions kStatusCaption + i, values kStatusValue + i (i in row order, "File Open?" last);
// the "Firmware Revision" caption is a flat button that runs the query again.
enum : int { kStatusCaption = 4001, kStatusValue = 4021, kStatusFirmwareRow = 9, kStatusRows = 11 };

// Runs the dialog for `entry`, the selected row (its address is the state's SelectedAddress).
void ShowStatusDialog(ui::HWND owner, CommandTransport& transport, const TMyGlobals& entry);

}  // namespace kx::dm
