// AUTORCRD.INI, the one-line file beside the parameter file that passes the name of an
// automatically recorded data file to the next start ("*" on the command line): its path, reading
// the name back, and writing it ("*" advances the name with NextFileName).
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
// Writes `dataFileName`'s name (without folder) and CR LF in place of the file's text, in one
// step: false after warning 0 (the new text cannot be started) or 2 (not written or not put in
// place; the earlier text then stays).
bool WriteAutoRecordFile(const std::string& parameterFilePath, const std::string& dataFileName, ui::HWND owner);
// Removes what a write stopped part-way left beside the file (a write in progress stays).
void RemoveAutoRecordLeftOver(const std::string& parameterFilePath);

}  // namespace kx::acq
