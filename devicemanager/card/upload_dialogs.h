// "Upload Data": the card's file list (frmFileList, caption "Upload Data for " + the entry's
// description) and the range window for one file (frmSelectFile, "Select Data Range"), which
// copies a time range, or for a remote-storage file a leading percentage, into a .KVD file on
// the PC (a file already at the chosen path is replaced only when the user agrees, and only by a
// whole copy). A serial instrument's port is opened for the list and closed when it closes; an
// Ethernet instrument is reached through the connection the caller made, which is dropped when
// the list closes.
#pragma once

#include <string>

#include "devicemanager/card/card_directory.h"
#include "devicemanager/devices/device_table.h"
#include "devicemanager/transport/command_transport.h"
#include "ui/base/win_types.h"

namespace kx::dm {

inline constexpr char kFileListTemplate[] = "frmFileList";
inline constexpr char kSelectFileTemplate[] = "frmSelectFile";
enum : int { kFileList = 4101, kFileListUpload = 4102 };
enum : int {
  kRangeFileName = 4201, kRangeFileSize, kRangeFileStart, kRangeFileEnd, kRangeElapsed,
  kRangeStartEdit, kRangeEndEdit, kRangeRemoteText, kRangePercentEdit, kRangeRemoteElapsed,
  kRangeProgress, kRangeProgressText, kRangeSizeText, kRangePathEdit, kRangeBrowse, kRangeRefresh,
  kRangeStartLabel, kRangeEndLabel, kRangePercentLabel, kRangeElapsedLabel,
};

// The file list for `entry` (row `row` of the device list).
void ShowCardFileList(ui::HWND owner, CommandTransport& transport, const TMyGlobals& entry, int row);

// The range window for one file of the card; `folder` is where the PC copy goes by default.
void ShowSelectRange(ui::HWND owner, CommandTransport& transport, int16_t portType, const CardVolume& volume,
                     const CardFileEntry& file, const std::string& folder);

// The default name of the PC copy: the card file's name without its blanks when it is plain
// (letters and digits, one "." before the extension), else "CARDFILE.KVD".
std::string PcCopyName(const std::string& cardName);
// The question before an upload replaces the file at `path`.
std::string ReplaceFileText(const std::string& path);
// A date-time (day count) as the range window's edits show and read it: "m/d/yyyy h:mm:ss".
std::string EditTimeText(TDateTime value);

}  // namespace kx::dm
