// The statistics file: its path, whether it is open for rows, delimited (spreadsheet) or
// fixed-width text, and the end of the rows written so far. The file is closed between rows and
// reopened for each one; a failure clears the open flag so that later rows are refused until
// a new file is started.
#pragma once

#include <cstdint>
#include <string>

namespace kx::pb {

// Message ids of the statistics file's failures ("Cannot reopen %s.", "Cannot write %s.",
// "Cannot close %s.").
inline constexpr int kStatsCannotReopen = 2, kStatsCannotWrite = 3, kStatsCannotClose = 4;

struct StatisticsFile {
  std::string path;
  bool open = false;
  bool delimited = true;
  char delimiter = ',';
  std::uint64_t nextRow = 0;
};

// Starts rows in `path`: a new file, or one the user chose to overwrite, gets the heading row;
// an existing one takes rows at its end. 0, or the failure's message id.
int StartStatisticsFile(StatisticsFile& file, const std::string& path, bool delimited, char delimiter,
                        bool overwrite);
// Writes one row (a StatisticsRow) at the file's end, on a line of its own, and remembers the new
// end: 0, or the failure's message id.
int AppendStatisticsRow(StatisticsFile& file, const std::string& row);

}  // namespace kx::pb
