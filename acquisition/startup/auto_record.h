// AUTORCRD.INI, the one-line file beside the parameter file that passes the name of an
// automatically recorded data file to the next start ("*" on the command line): its path, reading
// the name back, and writing it ("*" advances the name with NextFileName, data_file/).
//
//   AUTORCRD.INI  the data file's name without folder, then CR LF. Read back it is joined to the
//                 parameter file's folder; a first line without a carriage return within the
//                 bytes read is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ui/base/win_types.h"

namespace kx::acq {

inline constexpr std::size_t kDataFileNameChars = 286;

// The parameter file's path with its file name replaced by AUTORCRD.INI.
std::string AutoRecordPath(const std::string& parameterFilePath);
// The name kept there, joined to the parameter file's folder; nothing after warning 0, 1 or 3
// with the INI's path.
std::optional<std::string> ReadAutoRecordName(const std::string& parameterFilePath, ui::HWND owner);
// Writes `dataFileName`'s name (without folder) and CR LF: false after warning 0, 2 or 3.
bool WriteAutoRecordFile(const std::string& parameterFilePath, const std::string& dataFileName, ui::HWND owner);

}  // namespace kx::acq
