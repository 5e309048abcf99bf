// AUTORCRD.INI, the one-line file beside the parameter file that passes the name of an
// automatically recorded data file to the next start ("*" on the command line): its path, reading
// the name back, and writing it; and the numbered data-file names that "*" advances.
//
//   AUTORCRD.INI  the data file's name without folder, then CR LF. Read back it is joined to the
//                 parameter file's folder; a first line without a carriage return within the
//                 bytes read is refused.
//   NextFileName  RUN009.KVR -> RUN010.KVR (1); with the number limit 10 -> RUN000.KVR (0);
//                 RUN99 -> RUN00 (0, the carry reaches a letter); no digit before the extension:
//                 unchanged (0). With Record Next File on Full alone the character before the
//                 extension alternates between two values (DATA1, DATA2, DATA1, ...).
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

// The numbering state of NextFileName.
struct FileNumbering {
  bool alternate = false;          // Record Next File on Full on, Open New File on Full off
  std::uint32_t numberLimit = 0;   // the number at which the tail starts again from zero
  int alternateStep = 1;
};
// Advances the numeric tail before the extension in place: 1 when a new name was formed.
int NextFileName(std::string& name, FileNumbering& numbering);

}  // namespace kx::acq
