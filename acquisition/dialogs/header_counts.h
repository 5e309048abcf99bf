// The rewrite of a data file's byte counts (dataBytes, eventMarkBytes, annotationBytes: the 10
// bytes from offset 8 of the header) from the program's header image.
#pragma once

#include <string>

#include "common/data_file_header.h"
#include "platform/file.h"
#include "ui/base/win_types.h"

namespace kx::acq {

// 0 on success, after which the image's time-marker bit (byte 64 bit 3) and `pendingRewrite`
// are cleared. A failed seek ("Cannot seek %s.") or write ("Cannot write %s.") is reported with
// `fileName`, the file is closed and -1 returned.
int RewriteHeaderCounts(plat::File& file, DataFileHeader& image, bool& pendingRewrite,
                        const std::string& fileName, ui::HWND owner);

}  // namespace kx::acq
