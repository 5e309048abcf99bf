// ConvertDataFile: the conversion of Save As once the output is chosen. The writers of this
// library take the text and analysis-package formats (WriteConvertedData); the driver writes the
// binary copies itself: "3" the range's samples alone, "2" a new data file of the range (header,
// samples, trailer), "8" the same and then the outside computation program on it, ":" one file
// of 32-bit engineering values per channel behind a 512-byte header with the channel's
// statistics.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "playback/export/export_job.h"
#include "playback/file/open_file_state.h"
#include "playback/file/playback_strings.h"
#include "playback/file/time_positions.h"

namespace kx::pb {

// Message 52 "Cannot CALC compressed file.".
inline constexpr PbString kTextCannotCalc = static_cast<PbString>(52);
// Messages 8 "Sample rate too low, times are incorrect in output file." and 9 "Compression
// degraded timing precision in output file.".
inline constexpr PbString kTextRateTooLow = static_cast<PbString>(8);
inline constexpr PbString kTextRateApproximated = static_cast<PbString>(9);
// Message 23 "Cursor is outside of data.".
inline constexpr PbString kTextCursorOutside = static_cast<PbString>(23);
// Message 18 "Cannot execute %s, WinExec returned %s.".
inline constexpr PbString kTextCannotExecute = static_cast<PbString>(18);

// Runs the conversion of `job`: 0 when the output was written, 1 after a reported failure (the
// partial output removed). A data-file or hard copy of a finished file holds the viewed file
// with writing denied to others while it reads it (refused when another open still writes it),
// then goes back to shared reading.
int ConvertDataFile(OpenFileState& file, const ExportJob& job);

// The per-channel output name of channel index `channel`: the last three characters of the
// extension become the channel number n = channel + 1 as the extension's first letter (or "1"
// from 100, "2" from 200) and two digits ("run.NCD", 4 -> "run.N05"; 122 -> "run.123"); a name
// without extension gets ".C" and the digits. The same rule names the files checked and created.
std::string ChannelOutputName(const std::string& path, unsigned channel);
// The name of the file of output channel k (of `channels`) as the file's edition names it.
std::string ChannelOutputFileName(const OpenFileState& file, const std::string& path,
                                  const std::vector<unsigned>& channels, std::size_t k);

// The argument vector of outside tool n (1 the computation program, 2 the spreadsheet link) on
// `dataPath`: `defaultProgram` in `programFolder`, or the [BTools] F<n> program of `iniPath` when
// that is set and [Tools] TEXT<n> is present and not "REMOVED" (in any case); the data path as one
// argument whatever it contains.
std::vector<std::string> ToolCommand(const std::string& programFolder, const std::string& iniPath, unsigned n,
                                     const std::string& defaultProgram, const std::string& dataPath);
// The computation program's argument vector for the CALC output `outputPath`: tool 1, "RECKON.EXE".
std::vector<std::string> CalcCommand(const std::string& programFolder, const std::string& iniPath,
                                     const std::string& outputPath);

// Starts argv (argv[0] the program, never through a shell) and waits until it ends: 1 when it
// could not be started (the system error in *error when given), else 0. `beforeWait` and
// `afterWait` let the window minimise itself meanwhile. Without `keepWaiting` the wait blocks;
// with it, `keepWaiting` runs over and over while the program runs (the window handles its
// messages there and returns within a tick) and ends the wait early by returning false.
int RunAndWait(const std::vector<std::string>& argv, const std::function<void()>& beforeWait = {},
               const std::function<void()>& afterWait = {}, const std::function<bool()>& keepWaiting = {},
               plat::DWORD* error = nullptr);

}  // namespace kx::pb
