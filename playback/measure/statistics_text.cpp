// List, clipboard and statistics-file texts of the statistics.
#include "playback/measure/statistics_text.h"

#include <cstdio>

#include "playback/text/number_text.h"

namespace kx::pb {
namespace {

// Stands in for an absent result. It keeps its place in fixed-width rows, and TrimLeading reduces
// it to nothing in delimited ones.
const std::string kEmpty(11, ' ');

std::string Optional(const std::optional<double>& v, bool lowerCase) {
  return v ? FormatStatValue(*v, lowerCase) : kEmpty;
}

std::string Tag(const std::string& unit) {
  // Cut to six characters first, then strip the blanks at the end, so a padded "mV    " becomes
  // "mV".
  std::string t = unit.substr(0, 6);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string TimeText(int decimals, double value) { return FormatTrimmedNumber(decimals, value); }

// The numbers from MEAN to AREA in list order.
std::vector<std::pair<const char*, std::string>> Numbers(const StatisticsResult& r, bool lowerCase) {
  // The order is shared with the file's heading: RowWithoutComment takes entry 0 as the mean, puts
  // the unit after it and appends the rest as they come. Moving an entry here means moving its
  // column name in both forms of StatisticsHeading.
  return {{"MEAN", FormatStatValue(r.mean, lowerCase)},
          {"STD DEVIATION", Optional(r.deviation, lowerCase)},
          {"MINIMUM", FormatStatValue(r.minimum, lowerCase)},
          {"MEDIAN", Optional(r.median, lowerCase)},
          {"MAXIMUM", FormatStatValue(r.maximum, lowerCase)},
          {"RMS", FormatStatValue(r.rms, lowerCase)},
          {"SUM", FormatStatValue(r.sum, lowerCase)},
          {"SUM OF SQUARES", FormatStatValue(r.sumOfSquares, lowerCase)},
          {"VARIANCE", Optional(r.variance, lowerCase)},
          {"SKEWNESS", Optional(r.skewness, lowerCase)},
          {"SLOPE", Optional(r.slope, lowerCase)},
          {"AREA", FormatStatValue(r.area, lowerCase)}};
}

std::string BaseName(const std::string& path) {
  // The colon counts as a separator too, so "C:out.txt" gives "out.txt".
  const auto at = path.find_last_of("\\:/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string TrimLeading(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  // An all-blank text has no first character to cut at, and substr would throw on npos.
  return first == std::string::npos ? std::string() : s.substr(first);
}

// The list's form: the "+" of the exponent as a blank.
std::string ListForm(std::string s) {
  const auto e = s.find_first_of("Ee");
  // Only a plus directly after the exponent letter changes: "1.5E+03" becomes "1.5E 03", while
  // "1.5E-03" stays.
  if (e != std::string::npos && e + 1 < s.size() && s[e + 1] == '+') s[e + 1] = ' ';
  return s;
}

// The clipboard's form: "+" before a positive mantissa (a number, not an empty field).
std::string SignedForm(std::string s) {
  // The sign overwrites a leading blank, so the length stays the same: " 1.5E+03" becomes
  // "+1.5E+03". Negative numbers don't start with a blank, and an absent result has no exponent,
  // so both pass unchanged.
  if (!s.empty() && s[0] == ' ' && s.find_first_not_of(' ') != std::string::npos &&
      s.find_first_of("Ee") != std::string::npos)
    s[0] = '+';
  return s;
}

// Shared by the list and the clipboard, which differ only in how the numbers are written. Each
// line is a label, a tab and the value.
std::vector<std::string> Lines(const StatisticsResult& r, const StatisticsLabels& labels, bool clipboard) {
  std::vector<std::string> lines;
  lines.push_back("UNITS\t\"" + Tag(labels.unitTag) + "\"");
  lines.push_back("CHANNEL #\t" + std::to_string(labels.channel + 1));
  lines.push_back("# OF POINTS\t" + std::to_string(r.points));
  for (const auto& [label, text] : Numbers(r, labels.lowerCase))
    lines.push_back(std::string(label) + "\t" + (clipboard ? SignedForm(text) : ListForm(text)));
  lines.push_back("START POINT TBF\t" + TimeText(labels.timeDecimals, r.startTime));
  lines.push_back("END POINT TBF\t" + TimeText(labels.timeDecimals, r.endTime));
  lines.push_back("FILE\t" + labels.fileName);
  // The line is left out when no statistics file is named.
  if (!labels.outputFile.empty()) lines.push_back("OUTPUT FILE\t" + BaseName(labels.outputFile));
  return lines;
}

std::string Points(std::uint64_t n, bool delimited) {
  char text[32];
  // Fixed-width rows pad the count to ten places; a longer count widens the field rather than
  // being cut. The buffer holds the 20 digits of the largest 64-bit value.
  std::snprintf(text, sizeof text, delimited ? "%llu" : "%10llu", static_cast<unsigned long long>(n));
  return text;
}

}  // namespace

std::string FormatStatValue(double value, bool lowerCase) { return FormatExponential(value, lowerCase); }

std::vector<std::string> StatisticsListLines(const StatisticsResult& r, const StatisticsLabels& labels) {
  return Lines(r, labels, false);
}

std::string StatisticsClipboardText(const StatisticsResult& r, const StatisticsLabels& labels) {
  std::string text;
  for (const std::string& line : Lines(r, labels, true)) {
    // The break goes between lines, so the text doesn't end with one.
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

std::string StatisticsHeading(bool delimited, char delimiter) {
  if (!delimited) {
    // A pattern, not a printf format: the loop below replaces each %c with the delimiter and each
    // single quote with a double one, so 'CH'%c becomes "CH", when the delimiter is a comma. The
    // blanks set the column positions.
    std::string h =
        "'CH'%c '# POINTS'%c 'MEAN'%c  'UNIT'%c 'STD DEV'%c  'MINIMUM'%c   'MEDIAN'%c  'MAXIMUM'%c    'RMS'%c      "
        "'SUM'%c  'SUM OF SQRS'%c'VARIANCE'%c 'SKEWNESS'%c  'SLOPE'%c     'AREA'%c  'START TBF'%c 'END TBF'%c   "
        "'FILE'%c    'COMMENT'\r\n";
    std::string out;
    for (std::size_t i = 0; i < h.size(); ++i) {
      if (h[i] == '%' && i + 1 < h.size() && h[i + 1] == 'c') {
        out += delimiter;
        // Steps over the c of the pair, which would otherwise be copied as text.
        ++i;
      } else {
        out += h[i] == '\'' ? '"' : h[i];
      }
    }
    return out;
  }
  // The names must keep the order in which RowWithoutComment adds its fields, with the comment
  // last.
  const char* const names[] = {"CH",       "# POINTS", "MEAN",  "UNIT", "STD DEV",   "MINIMUM", "MEDIAN",
                               "MAXIMUM",  "RMS",      "SUM",   "SUM OF SQRS", "VARIANCE", "SKEWNESS",
                               "SLOPE",    "AREA",     "START TBF", "END TBF", "FILE", "COMMENT"};
  std::string out;
  for (const char* name : names) {
    if (!out.empty()) out += delimiter;
    out += "\"" + std::string(name) + "\"";
  }
  return out + "\r\n";
}

namespace {

std::string RowWithoutComment(const StatisticsResult& r, const StatisticsLabels& labels, bool delimited,
                              char delimiter) {
  // Delimited numbers lose their padding, so an absent result leaves two delimiters side by side.
  const auto number = [&](const std::string& s) { return delimited ? TrimLeading(s) : s; };
  const auto numbers = Numbers(r, labels.lowerCase);
  char channel[16];
  std::snprintf(channel, sizeof channel, delimited ? "%u" : "%3u", labels.channel + 1);
  // The unit sits between the mean and the remaining numbers, which is why the loop below starts
  // at 1.
  std::vector<std::string> fields{channel, Points(r.points, delimited), number(numbers[0].second),
                                  "\"" + Tag(labels.unitTag) + "\""};
  for (std::size_t i = 1; i < numbers.size(); ++i) fields.push_back(number(numbers[i].second));
  fields.push_back(TimeText(labels.timeDecimals, r.startTime));
  fields.push_back(TimeText(labels.timeDecimals, r.endTime));
  fields.push_back("\"" + labels.fileName + "\"");
  std::string row;
  // The last field gets a delimiter as well, so StatisticsRow can add the quoted comment directly.
  for (const std::string& f : fields) row += f + delimiter;
  return row;
}

}  // namespace

std::string StatisticsRow(const StatisticsResult& r, const StatisticsLabels& labels, const std::string& comment,
                          bool delimited, char delimiter) {
  return RowWithoutComment(r, labels, delimited, delimiter) + "\"" + comment + "\"\r\n";
}

std::size_t RowCommentLimit(const std::string& rowWithoutComment) {
  // The test keeps the unsigned subtraction from wrapping. A row of 200 characters leaves 53 for
  // the comment; one of 253 or more leaves none. The comment's quotes and the line end are not
  // counted.
  return rowWithoutComment.size() >= 253 ? 0 : 253 - rowWithoutComment.size();
}

std::size_t RunCommentLimit(const std::string& fileName) {
  // The same guard against wrapping, based on the file name alone: a name of 12 characters leaves
  // 70.
  return fileName.size() >= 82 ? 0 : 82 - fileName.size();
}

}  // namespace kx::pb
