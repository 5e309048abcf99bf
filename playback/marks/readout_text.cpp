// Texts of the readouts and the status line (see readout_text.h).
#include "playback/marks/readout_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <ctime>

#include "playback/text/clock_time.h"
#include "playback/text/number_text.h"
#include "ui/base/codepage.h"

namespace kx::pb {
namespace {

// Turns times, sample values and channel settings into the fixed-width texts of the readouts and
// the status line. StatusLineText lays out the labels and the fields that do not depend on the
// cursor; StatusLineWithReadouts starts from that line and overwrites the value fields for one
// cursor position. Both put texts at set columns with Place, so the value and label functions pad
// their results to steady widths. Sample positions count words across all channels and are divided
// by the channel count to get scans. Nothing is kept between calls.
std::string Printf(const char* format, auto... args) {
  char text[128];
  const int n = std::snprintf(text, sizeof text, format, args...);
  return std::string(text, std::size_t(std::clamp(n, 0, int(sizeof text) - 1)));
}

// Overwrites cells in place and never shifts what follows, so a shorter text leaves the tail of an
// older one standing. A short line is first filled with blanks: "ab" at column 5 of "xyz" gives
// "xyz  ab".
void Place(std::string& line, std::size_t column, const std::string& text) {
  if (line.size() < column + text.size()) line.resize(column + text.size(), ' ');
  line.replace(column, text.size(), text);
}

std::string PadTo(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

}  // namespace

// Shows local time, with the month counted from 1 and a two-digit year. The result has 17
// characters, which with a three-character prefix fill the 20 of kTimeCells.
std::string FormatDateTime(std::uint32_t calendarSeconds) {
  const std::time_t t = static_cast<std::time_t>(calendarSeconds);
  std::tm local{};
  localtime_r(&t, &local);
  return Printf("%02d-%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                local.tm_year % 100, local.tm_hour, local.tm_min, local.tm_sec);
}

std::string FormatSeconds(const TimeTextOptions& o, double seconds) {
  if (!o.minutesSeconds) return FormatValue(o.timeDecimals, seconds);
  // Rounded to tenths first so that 59.96 seconds becomes the next minute, never ":60.0".
  const double tenths = std::round(std::fabs(seconds) * 10);
  // For 125.34 seconds there are 1253 tenths, giving 2 minutes and a rest of 5.3, shown as
  // "2:05.3".
  const long minutes = static_cast<long>(tenths / 600);
  const double rest = (tenths - 600.0 * minutes) / 10;
  std::string text = Printf("%ld:", minutes) + Printf("%04.1f", rest);
  // The sign is added only if something is left after rounding, so -0.04 does not become
  // "-0:00.0".
  if (seconds < 0 && tenths > 0) text = "-" + text;
  // Right-aligned in ten cells plus a closing blank; a longer text is not cut.
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text + " ";
}

// One division spans 20 columns. An interval of 0.005 seconds at compression 4 and expansion 1
// gives 0.4 seconds, or 400 in milliseconds. An expansion of 0 or less counts as 1, which avoids
// dividing by zero.
std::string FormatTimePerDiv(const TimeTextOptions& o, double sampleInterval, int compression,
                             int expansion) {
  double perDivision = sampleInterval * 20 * compression / (expansion > 0 ? expansion : 1);
  if (o.milliseconds) perDivision *= 1000;
  std::string number = FormatValue(o.timeDecimals, perDivision);
  // The number's leading blanks move behind the unit, so the text starts at once after "T: " and
  // keeps its total width.
  const std::size_t blanks = number.find_first_not_of(' ');
  number.erase(0, blanks == std::string::npos ? 0 : blanks);
  return "T: " + number + (o.milliseconds ? "mS /DIV" : "SEC/DIV") +
         std::string(blanks == std::string::npos ? 0 : blanks, ' ');
}

std::string FormatSampleTimeText(const TimeTextOptions& o, std::uint64_t time) {
  const ClockTime t = ClockTimeShown(time, o.fractionalSeconds);
  std::string text = "C: " + FormatDateTime(static_cast<std::uint32_t>(t.seconds));
  if (o.fractionalSeconds) text += Printf(".%06u", unsigned{t.microseconds});
  return text;
}

// The method matters only when several scans share a column, so at compression 1 it is not named.
// Masking with 3 keeps the index inside the table, and each text has five cells.
std::string ModeFieldText(bool dataCursorOn, int compression, unsigned method) {
  static const char* const kMethods[] = {"MID ", "MIN ", "MAX ", "MxMn"};
  if (!dataCursorOn) return "BASE ";
  if (compression <= 1) return "DATA ";
  return std::string(kMethods[method & 3]) + " ";
}

// Every label has eight cells, so one placed over another leaves nothing of the old one behind.
std::string LiveLabelText(int kind, bool milliseconds) {
  switch (kind) {
    case 0: return milliseconds ? "MS(TBF) " : "SEC(TBF)";
    case 1: return "DATA-TM ";
    case 2: return "%CHANGE ";
    case 3: return "SLOPETM ";
    default: return "        ";
  }
}

std::string MarkerLabelText(int kind, bool milliseconds) {
  switch (kind) {
    case 0: return milliseconds ? "MS(TM)  " : "SEC(TM) ";
    case 1: return "SMP(TM) ";
    case 2: return "Hz (TM) ";
    case 3: return "C/M(TM) ";
    default: return "        ";
  }
}

// Cells of the cursor, start and end times ("C: " and the date and time, with ".%06d"), and of
// the time per division at its widest ("T: ", a number that fills its 11 places, the unit).
constexpr int kTimeCells = 20, kFractionCells = 7, kWidestPerDivCells = 3 + 11 + 7;

// In the default case the blanks reserve exactly the cells that the cursor time takes: 20, or 27
// with the fraction. StatusLineWithReadouts writes it there when timeField is 0.
std::string TimeFieldText(const StatusLineInput& in) {
  const std::string perDiv = FormatTimePerDiv(in.time, in.sampleInterval, in.compression, in.expansion);
  const int fraction = in.time.fractionalSeconds ? kFractionCells : 0;
  switch (in.timeField) {
    case 1: return "S: " + FormatDateTime(in.startTime) + " " + perDiv;
    case 2: return "E: " + FormatDateTime(in.stopTime) + " " + perDiv;
    case 3: return perDiv + std::string(std::size_t(kTimeCells - 1 + fraction), ' ');
    default: return std::string(std::size_t(kTimeCells + fraction), ' ') + " " + perDiv;
  }
}

// Beyond the time column this adds 42 cells, or 49 with fractions: the time, one separating blank
// and the widest time per division.
int WidestStatusLineCells(bool fractionalSeconds) {
  return kStatusTimeColumn + kTimeCells + (fractionalSeconds ? kFractionCells : 0) + 1 + kWidestPerDivCells;
}

std::string StatusLineText(const StatusLineInput& in) {
  std::string line;
  Place(line, kStatusModeColumn, ModeFieldText(in.dataCursorOn, in.compression, in.method));
  // Each label states the unit of its value: the time from the beginning is in seconds whenever
  // minutes and seconds are shown, the time from the marker is a plain number in milliseconds
  // whenever they are chosen.
  if (in.liveKind <= 3) {
    Place(line, kStatusLiveColumn, kFieldOff);
    Place(line, kStatusLiveLabelColumn, LiveLabelText(in.liveKind, in.time.milliseconds && !in.time.minutesSeconds));
  }
  // A kind above 3 leaves both the value and its label blank.
  if (in.markerKind <= 3) {
    Place(line, kStatusMarkerColumn, kFieldOff);
    Place(line, kStatusMarkerLabelColumn, MarkerLabelText(in.markerKind, in.time.milliseconds));
  }
  Place(line, kStatusEofLabelColumn, "%EOF ");
  if (!in.eofOn) Place(line, kStatusEofColumn, "  off ");
  Place(line, kStatusTimeColumn, TimeFieldText(in));
  return line;
}

std::string StatusLineWithReadouts(const StatusLineInput& in, const ReadoutPoint& p, const CursorReadouts& r) {
  std::string line = StatusLineText(in);
  if (in.liveOn && in.liveKind <= 3) {
    // The kinds measured from the marker need it on, the cursor shown and a real channel.
    const bool fromMarker = in.markerOn && in.liveKind != 0 && in.dataCursorOn && r.realChannelSelected;
    // When a marker-based kind cannot be worked out, the field falls back to the time from the
    // beginning. The label is therefore written again with the kind really used.
    const int kind = fromMarker ? in.liveKind : 0;
    Place(line, kStatusLiveColumn, LiveValueText(kind, in.time, p));
    Place(line, kStatusLiveLabelColumn, LiveLabelText(kind, in.time.milliseconds && !in.time.minutesSeconds));
  }
  if (in.markerOn && in.markerKind <= 3) Place(line, kStatusMarkerColumn, MarkerValueText(in.markerKind, in.time, p));
  if (in.eofOn) Place(line, kStatusEofColumn, EofValueText(p.sample, r.dataBytes));
  if (in.timeField == 0) Place(line, kStatusTimeColumn, FormatSampleTimeText(in.time, r.cursorTime));
  return line;
}

std::string EofValueText(std::int64_t sample, std::uint64_t dataBytes) {
  // The sample position counts two-byte words, so percent is position times 2 times 100 over the
  // data bytes: sample 250 of 1000 bytes gives 50.0. Empty data gives 0 instead of a division by
  // zero.
  const double percent = dataBytes ? double(sample) * 200.0 / double(dataBytes) : 0;
  return Printf("%5.1f ", percent);
}

namespace {

// Scans from the marker to the cursor in recording order (a fraction for a word inside a scan).
double ScansFromMarker(const ReadoutPoint& p) {
  // With 4 channels a distance of 10 words is 2.5 scans. The result is negative when the cursor
  // lies before the marker, and a channel count of 0 is taken as 1.
  const double n = p.channels ? p.channels : 1;
  return double(p.sample - p.markerSample) / n + double(p.cursorScanShift - p.markerScanShift);
}

}  // namespace

std::string LiveValueText(int kind, const TimeTextOptions& o, const ReadoutPoint& p) {
  const double n = p.channels ? p.channels : 1;
  if (kind == 0) {
    double seconds = (double(p.sample) / n + double(p.cursorScanShift)) * p.sampleInterval;
    // Minutes and seconds are split from plain seconds in FormatSeconds, so the value must not be
    // scaled to milliseconds in that mode.
    if (o.milliseconds && !o.minutesSeconds) seconds *= 1000;
    return FormatSeconds(o, seconds);
  }
  // The shift drops the marker word's two flag bits. The intercept cancels out in a difference, so
  // only the slope is applied.
  const double d = (p.displayedCount - double(p.markerWord >> 2)) * p.slope;
  if (kind == 1) return FormatValue(p.channelDecimals, d);
  if (kind == 2) {
    // The percentage needs the marker's full value, intercept included. With slope 0.5, intercept
    // 0, a marker count of 100 and a displayed count of 150, the change is 25 on a base of 50, so
    // 50 percent.
    const double base = double(p.markerWord >> 2) * p.slope + p.intercept;
    // A base of zero has no percentage: no change is shown as 0, and a change of any size as an
    // overflow.
    if (base == 0) return d == 0 ? FormatValue(2, 0) : kFieldOverflowed;
    return FormatValue(2, d / base * 100);
  }
  const double time = ScansFromMarker(p) * p.sampleInterval;
  // At the marker's own position no time has passed and no slope exists, so a fixed text stands in
  // for the division.
  if (time == 0) return kFieldOn;
  return FormatExponent(d / time, 10);
}

std::string MarkerValueText(int kind, const TimeTextOptions& o, const ReadoutPoint& p) {
  const std::int64_t n = p.channels ? p.channels : 1;
  if (kind == 0) {
    double seconds = ScansFromMarker(p) * p.sampleInterval;
    if (o.milliseconds) seconds *= 1000;
    return FormatValue(o.timeDecimals, seconds);
  }
  if (kind == 1) {
    // Whole scans only: the integer division drops the fraction that ScansFromMarker keeps, so 10
    // words at 4 channels count as 2.
    const std::int64_t scans = (p.sample - p.markerSample) / n + p.cursorScanShift - p.markerScanShift;
    return Printf("%10lld ", static_cast<long long>(scans));
  }
  // The absolute distance makes the rate positive on either side of the marker. A period of 0.5
  // seconds reads 2 for kind 2 and 120 for kind 3.
  const double period = std::fabs(ScansFromMarker(p)) * p.sampleInterval;
  if (period == 0) return kFieldOn;
  return FormatExponent((kind == 2 ? 1.0 : 60.0) / period, 10);
}

std::string StripLabelText(int slot, int channel, unsigned channels) {
  // Slots count from 0: the first nine show 1 to 9 and the tenth shows A. Slot 9 with channel 4 of
  // 16 gives "A=5 ".
  const char slotChar = slot < 9 ? char('1' + slot) : char('A' + (slot - 9));
  std::string label{slotChar, '='};
  if (channel < 0) return label + "0 ";
  return label + Printf(channels >= 100 ? "%-3d" : "%-2d", channel + 1);
}

std::string FormatAcquisitionChannel(const ChannelRecord& r, const AcquisitionNaming& naming) {
  static const char kGroupLetters[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
  const unsigned physical = r.physicalChannel & physicalChannelMask(naming.records);
  std::string name;
  const unsigned shown = naming.zeroBased ? physical - 1 : physical;
  if (naming.fileKind == 3 || physical == 0) {
    name = std::to_string(shown);
  } else {
    const unsigned group = (naming.zeroBased && !naming.deviceFlag) ? 16 : 32;
    const unsigned index = physical - 1;
    if (index < group) {
      name = std::to_string(shown);
    } else {
      // The first group shows a plain number; the letters start with the second. With groups of 32
      // counted from 1, physical channel 35 has index 34 and becomes "A3". The letters start again
      // after the 24th.
      const unsigned g = index / group - 1;
      const unsigned within = index % group + (naming.zeroBased ? 0 : 1);
      name = std::string(1, kGroupLetters[g % (sizeof kGroupLetters - 1)]) + std::to_string(within);
    }
  }
  const std::uint16_t w = r.channelMode;
  // The first matching test decides the suffix, so these mode bits take precedence over the tests
  // below. Bits outside the mask are ignored.
  if ((w & 0x2700) == 0x2500) return name + "R";
  if ((w & 0x2700) == 0x2600) return name + "C";
  // The record count chooses where the suffix is read from: below 30 from bits of the physical
  // channel field, otherwise from the mode word and gain range.
  if (naming.records < 30) {
    if (r.physicalChannel & 0x40) return name + "D";
    if (r.physicalChannel & 0x80) return name + "C";
  } else if (w & kInputShownDigital) {
    return name + ((naming.fileKind != 0 && !(r.gainRange & kUnipolarBit)) ? "C" : "D");
  }
  if (w == 0x2000) return name + "I";
  return name;
}

std::string FormatUnitsTag(const ChannelRecord& r) {
  // The tag may fill its whole array without a terminating zero, so the length is bounded by the
  // array.
  std::string tag(r.unitTag, strnlen(r.unitTag, sizeof r.unitTag));
  while (!tag.empty() && tag.back() == ' ') tag.pop_back();
  while (!tag.empty() && tag.front() == ' ') tag.erase(0, 1);
  // Centres the trimmed tag in six cells, with an odd blank going to the right: "Vol" becomes "
  // Vol  ".
  const std::size_t left = (6 - tag.size()) / 2;
  return PadTo(std::string(left, ' ') + ui::oemToAnsi(tag), 6);
}

// A slope of 0.5 and an intercept of -10 turn a count of 100 into 40.
double RawToEngineeringUnits(double count, const ChannelRecord& r) {
  return r.calSlope * count + r.calIntercept;
}

}  // namespace kx::pb
