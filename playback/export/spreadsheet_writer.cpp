// The spreadsheet file: optional header lines (rate, comments), a row of annotations, a row of
// units and column titles, then one line per row with the relative time, the values, the mark
// flags of one channel, and the event marks that fall into the row with their number, stamp
// flag, date, time and comment, or the row's date and time.
#include <cstdio>
#include <ctime>

#include "playback/export/export_writers.h"
#include "playback/file/side_files.h"
#include "playback/file/time_positions.h"
#include "playback/text/clock_time.h"
#include "playback/text/number_text.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

// "%02d-%02d-%02d" date and "%02d:%02d:%02d" time (local time), joined by the delimiter, of a
// fixed-point time: its whole second, or with `micro` the second its microseconds round to and
// ".%06d" microseconds.
std::string DateTimeCells(std::uint64_t time, bool micro, char delimiter) {
  const ClockTime clock = ClockTimeShown(time, micro);
  const std::time_t t = static_cast<std::time_t>(clock.seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  int n = std::snprintf(text, sizeof text, "%02d-%02d-%02d%c%02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                        tm.tm_year % 100, delimiter, tm.tm_hour, tm.tm_min, tm.tm_sec);
  if (micro) n += std::snprintf(text + n, sizeof text - std::size_t(n), ".%06u", unsigned{clock.microseconds});
  return std::string(text, std::size_t(n));
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Texts are stored in the OEM set (annotations in the Windows set when header byte 27 holds 3);
// a spreadsheet reads the Windows set.
constexpr std::uint8_t kFileKindWindowsText = 3;
std::string ForSheet(const std::string& stored, bool storedAsWindowsText = false) {
  return storedAsWindowsText ? stored : ui::oemToAnsi(stored);
}

}  // namespace

void BuildSpreadsheetTexts(ExportJob& job, const std::string& rateText, const std::string& comment1,
                           const std::string& comment2) {
  std::string text1;
  if (job.sheetOptions & kSheetSampleRate) text1 += Quoted(rateText) + "\n";
  if (job.sheetOptions & kSheetComments) text1 += Quoted(comment1.substr(0, 80)) + "\n";
  job.headerComment = text1;
  job.secondComment = Quoted(comment2.substr(0, 96)) + "\n";
}

bool WriteSpreadsheet(OpenFileState& file, ExportRows& rows, ExportOutput& out, const ExportJob& job) {
  const std::uint8_t opt = job.sheetOptions;
  const char D = job.delimiter();
  const std::vector<unsigned>& channels = rows.channels();
  const bool marksOn = job.markChannel != 0 && job.markChannel <= file.N && job.eventMarksShown;
  // Marks come from the trailer, or from .KVE while the recording is unfinished.
  const bool markList = file.newHeader && (file.hasTrailerMarks || file.marksInSideFile());
  const bool eventColumns = markList && marksOn;
  bool commentFailureReported = false;
  const bool relative = (opt & kSheetRelativeTime) != 0, dateTime = (opt & kSheetDateTime) != 0;

  if (opt & (kSheetSampleRate | kSheetComments)) WriteTextLines(out, job.headerComment);
  if (opt & kSheetComments) WriteTextLines(out, job.secondComment);
  if ((opt & kSheetAnnotation) && !file.annotationText.empty()) {
    std::string line = relative ? std::string("\"Time\"") + D : std::string();
    for (std::size_t k = 0; k < channels.size(); ++k) {
      std::string text = ChannelAnnotation(file, channels[k]).substr(0, 40);
      text = ForSheet(text.substr(0, text.find('\0')), file.field<std::uint8_t>(27) == kFileKindWindowsText);
      line += Quoted(text) + (k + 1 < channels.size() ? std::string(1, D) : "");
    }
    WriteTextLines(out, line + "\n");
  }
  // Column titles for the cells the data lines carry.
  if (opt & kSheetUnits) {
    std::string line = relative ? Quoted(job.milliseconds() ? "msec" : "sec") + D : std::string();
    for (std::size_t k = 0; k < channels.size(); ++k) {
      const ChannelRecord r = file.record(channels[k]);
      std::string tag(r.unitTag, sizeof r.unitTag);
      tag = tag.substr(0, tag.find('\0'));
      tag.erase(tag.find_last_not_of(' ') + 1);
      line += Quoted(ForSheet(tag)) + (k + 1 < channels.size() ? std::string(1, D) : "");
    }
    if (marksOn) {
      char title[32];
      std::snprintf(title, sizeof title, "Ch %u Marks", job.markChannel);
      line += D + Quoted(title);
    }
    if (eventColumns || (marksOn && dateTime)) line += D + Quoted("Event") + D + Quoted("Start");
    if (eventColumns || dateTime) line += D + Quoted("Date") + D + Quoted("Time");
    if (eventColumns) line += D + Quoted("Comment");
    WriteTextLines(out, line + "\n");
  }

  // The event marks: every entry from the first, so that the number of a mark counts the marks
  // before the range too.
  std::vector<EventMarkEntry> entries;
  if (eventColumns) {
    if (LoadEventMarks(file) != 0) return false;
    entries = file.markImage;
  }
  const std::int64_t bound = EntryCommentBound(file);
  std::size_t entry = 0;
  std::uint32_t counter = 0;
  // A ring that the recorder still writes round is exported in recording order over the end of
  // its data and on from scan 0: rows past the end show the file's scans from 0 on, and the marks
  // there are found by a second pass over the entries (numbered as the file counts them).
  const std::int64_t total = static_cast<std::int64_t>(file.totalScans());
  const bool wraps = EditionOf(file).wrapsLongOperations(file) && total > 0;
  std::int64_t passShift = 0;  // the row scan of the file's scan 0 in the current pass
  TimePositions positions(file);
  const std::int64_t N = file.N;
  const double timeScale = file.sampleInterval() * (job.milliseconds() ? 1000.0 : 1.0);
  const bool lower = job.lowerCaseExponent();
  const bool fractional = job.fractionalSeconds() && !EditionOf(file).wholeSecondClock();

  std::string line;
  while (rows.Next()) {
    if (job.progress && (rows.rowIndex() & 0xFFF) == 0) job.progress(rows.rowIndex(), rows.rows());
    const std::uint64_t row = rows.rowIndex() - 1;
    const std::int64_t rowScan = rows.firstScan() + static_cast<std::int64_t>(row) * rows.scansPerRow();
    const std::int64_t nextScan = rowScan + rows.scansPerRow();
    line.clear();
    if (relative) {
      line += FormatTrimmedNumber(job.timeDecimals, static_cast<double>(row * rows.scansPerRow()) * timeScale);
      line += D;
    }
    for (std::size_t k = 0; k < channels.size(); ++k) {
      if (k) line += D;
      char text[kExponentialMaxChars];
      line.append(text, AppendExponential(text, rows.value(k), lower));
    }
    int digit = 0;
    if (marksOn) {
      digit = rows.word(job.markChannel - 1) & 3;
      line += D;
      line += static_cast<char>('0' + digit);
    }
    bool marked = false;
    if (eventColumns) {
      // kSkipStamp: the stamp of a mark before the range, which the row does not report.
      enum { kNone, kStampExpected, kStampRead, kSkipStamp } state = kNone;
      std::int64_t stamp = -1, reported = -1;
      // The line reports one mark with its own comment: a reference is taken only when it
      // follows the mark the line reports.
      EventMarkEntry comment = 0;
      bool commented = false;
      bool lastMarkReported = false, stampSeen = false;
      std::uint32_t number = 0;
      while (true) {
        if (entry == entries.size() && wraps && passShift == 0 && nextScan > total) {
          passShift = total;
          entry = 0;
          counter = 0;
          state = kNone;
        }
        if (entry >= entries.size()) break;
        const std::int32_t e = entries[entry];
        const std::int64_t at = static_cast<std::int64_t>(e) + (e >= 0 ? passShift : -passShift);
        if (e >= 0 && state == kSkipStamp) {
          state = kNone;
        } else if (e >= 0 && state == kStampExpected) {
          stamp = static_cast<std::int64_t>(file.startTime()) + e;
          state = kStampRead;
          stampSeen = true;
        } else if (e >= 0) {
          if (at >= nextScan) break;
          ++counter;
          lastMarkReported = at >= rowScan;
          if (!lastMarkReported) {
            state = kSkipStamp;
          } else {
            number = counter - 1;
            reported = e;
            commented = false;
            marked = true;
            state = kStampExpected;
          }
        } else if (e > bound) {
          if (-at >= nextScan) break;
          lastMarkReported = -at >= rowScan && !stampSeen;
          if (lastMarkReported) {
            number = counter;
            reported = -static_cast<std::int64_t>(e);
            commented = false;
            marked = true;
          }
          ++counter;
          state = kNone;
        } else if (lastMarkReported) {
          comment = e;
          commented = true;
        }
        ++entry;
      }
      if (marked) {
        line += D + std::to_string(number + 1) + D + (stampSeen ? '1' : '0') + D;
        const std::uint64_t time = stampSeen ? static_cast<std::uint64_t>(stamp) << 32
                                             : EditionSampleTime(file, positions, reported * N);
        line += DateTimeCells(time, false, D);
        if (commented) {
          // A text that cannot be read is reported and its cell left out.
          if (const std::optional<std::string> text = CommentTextOrReport(file, comment, commentFailureReported))
            line += D + Quoted(ForSheet(text->substr(0, std::min(text->find('\0'), std::size_t(39)))));
        }
      }
    }
    if (!marked) {
      const bool flagged = marksOn && digit >= 2 && job.markChannel >= 2 && fractional;
      if (flagged || dateTime) {
        if (marksOn) line += std::string(1, D) + '0' + D + '0';
        const std::int64_t fileScan = wraps ? rowScan % total : rowScan;
        const std::uint64_t time = EditionSampleTime(file, positions, fileScan * N);
        line += D + DateTimeCells(time, fractional, D);
      }
    }
    line += "\r\n";
    out.Write(line);
    if (out.failed()) return false;
  }
  if (job.endWithCtrlZ()) out.Put('\x1A');
  return out.Flush();
}

}  // namespace kx::pb
