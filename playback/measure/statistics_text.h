// The texts of the statistics: the dialog's list lines, the clipboard text, and the rows and
// heading of the statistics file (delimited for spreadsheets, or fixed-width text), each line
// ended with CR LF. Numbers are in the "% 11.4E" form; an empty result is 11 blanks.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "playback/measure/statistics.h"

namespace kx::pb {

struct StatisticsLabels {
  unsigned channel = 0;        // channel index (shown as index + 1)
  std::string unitTag;         // the engineering-unit tag (at most 6 characters are used)
  std::string fileName;        // the data file's name as the window title shows it
  std::string outputFile;      // the statistics file's path; empty when none is open
  int timeDecimals = 3;        // decimals of the start and end times
  bool lowerCase = false;      // e instead of E in the exponents
};

// A statistic's number text ("% 11.4E", two-digit exponent; -100 and below as zero).
std::string FormatStatValue(double value, bool lowerCase);

// The list lines, in the list's form (the "+" of a positive exponent shown as a blank).
std::vector<std::string> StatisticsListLines(const StatisticsResult& r, const StatisticsLabels& labels);
// The clipboard text: the list lines joined with CR LF, the numbers of MEAN to AREA with their
// "+" signs (before a positive mantissa and in the exponent).
std::string StatisticsClipboardText(const StatisticsResult& r, const StatisticsLabels& labels);

// The heading row of a new statistics file.
std::string StatisticsHeading(bool delimited, char delimiter);
// One row for the channel with its comment.
std::string StatisticsRow(const StatisticsResult& r, const StatisticsLabels& labels, const std::string& comment,
                          bool delimited, char delimiter);
// Characters a row comment may have: 253 minus the width of the rest of the row (never below 0).
std::size_t RowCommentLimit(const std::string& rowWithoutComment);
// Characters the comment of the all-channels run may have: 82 minus the file name's length
// (never below 0).
std::size_t RunCommentLimit(const std::string& fileName);

}  // namespace kx::pb
