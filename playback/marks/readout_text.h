// The texts of the playback program's readouts and status line, as pure functions of the values
// they show: times in seconds (or minutes and seconds), the time per division, the cursor's date
// and time, the fields of the status line (compression mode, live display, marker display, %EOF,
// time field) and the value and units texts of the strip readouts. The window draws them; the
// exports and listings use the same formatters.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "common/channel_record.h"

namespace kx::pb {

// Column where each status-line field starts.
inline constexpr int kStatusModeColumn = 0;
inline constexpr int kStatusLiveColumn = 5;
inline constexpr int kStatusLiveLabelColumn = 16;
inline constexpr int kStatusMarkerColumn = 24;
inline constexpr int kStatusMarkerLabelColumn = 35;
inline constexpr int kStatusEofColumn = 43;
inline constexpr int kStatusEofLabelColumn = 49;
inline constexpr int kStatusTimeColumn = 54;

inline constexpr char kFieldOff[] = "       off ";
inline constexpr char kFieldOn[] = "        on ";
inline constexpr char kFieldOverflowed[] = "OVERFLOWED";
inline constexpr char kFieldMinusInfinity[] = " -INFINITY ";
// A value at or above it cannot be shown as a number.
inline constexpr double kOverflowSentinel = std::numeric_limits<double>::max();

// How times are shown (display option bits 2, 4 and 7 and the time decimals).
struct TimeTextOptions {
  int timeDecimals = 0;
  bool milliseconds = false;
  bool minutesSeconds = false;
  bool fractionalSeconds = false;
};

// "%02d-%02d-%02d %02d:%02d:%02d" in local time: month, day, year mod 100, hour, minute, second.
std::string FormatDateTime(std::uint32_t calendarSeconds);
// Eleven characters: FormatValue with the time decimals, or with the minutes option minutes,
// ":" and seconds with one decimal right-aligned in ten, "-" before a negative nonzero time.
std::string FormatSeconds(const TimeTextOptions& o, double seconds);
// "T: " and the time of one division (20 columns: interval x 20 x K / E, in ms with the
// milliseconds option) followed by "SEC/DIV" or "mS /DIV"; the number's leading blanks go last.
std::string FormatTimePerDiv(const TimeTextOptions& o, double sampleInterval, int compression,
                             int expansion);
// "C: " and the date and time of a 32.32 time; ".%06d" microseconds with the fractional option.
std::string FormatSampleTimeText(const TimeTextOptions& o, std::uint64_t time);

// The mode field, five characters: "DATA", "BASE", or the compressed-data method.
std::string ModeFieldText(bool dataCursorOn, int compression, unsigned method);
// The live display's label (kinds 0-3) and the marker display's label (kinds 0-3), 8 characters.
std::string LiveLabelText(int kind, bool milliseconds);
std::string MarkerLabelText(int kind, bool milliseconds);

// Everything the status line shows apart from the values drawn with the cursor.
struct StatusLineInput {
  bool dataCursorOn = true;
  int compression = 1, expansion = 1;
  unsigned method = 0;
  bool liveOn = true;
  int liveKind = 0;
  bool markerOn = false;
  int markerKind = 0;
  bool eofOn = true;
  int timeField = 3;  // 0 cursor time, 1 start, 2 end, 3 time per division
  double sampleInterval = 0;
  std::uint32_t startTime = 0, stopTime = 0;
  TimeTextOptions time;
};
// The status line as RedrawStatusLine leaves it (its copy of the text, one character a column).
std::string StatusLineText(const StatusLineInput& in);
// The time field (from column 54) and what follows it.
std::string TimeFieldText(const StatusLineInput& in);
// The most character cells the status line's text takes, whichever time field it shows: the
// cursor, start or end time (with its fractional seconds) and the widest time per division.
int WidestStatusLineCells(bool fractionalSeconds);

// The %EOF value of sample word s: s x 200 / dataBytes as "%5.1f ".
std::string EofValueText(std::int64_t sample, std::uint64_t dataBytes);

// What the live and marker values are computed from at the cursor.
struct ReadoutPoint {
  std::int64_t sample = 0;        // the cursor's sample word
  std::int64_t markerSample = 0;  // the time marker's sample word
  unsigned channels = 1;          // N
  double sampleInterval = 0;      // seconds per scan
  // Scans added to the cursor's and to the marker's scan so that both count from the scan the
  // start time belongs to (a wrapping card ring's older part lies before it); 0 elsewhere.
  std::int64_t cursorScanShift = 0, markerScanShift = 0;
  // Live kinds 1-3: the displayed count at the cursor, the marker scan's word of that channel,
  // the channel's calibration and readout decimals.
  double displayedCount = 0;
  std::int16_t markerWord = 0;
  double slope = 1, intercept = 0;
  int channelDecimals = 0;
};
// The live display value (11 characters): kind 0 the time from the file start; kinds 1-3 the
// difference from the marker, its percent change and its slope.
std::string LiveValueText(int kind, const TimeTextOptions& o, const ReadoutPoint& p);
// The marker display value (11 characters): kind 0 the time from the marker, 1 its scans, 2 its
// frequency in Hz, 3 in cycles per minute.
std::string MarkerValueText(int kind, const TimeTextOptions& o, const ReadoutPoint& p);

// What the readouts show at the cursor beside the status line's fixed fields.
struct CursorReadouts {
  bool realChannelSelected = false;  // the selected slot shows a real channel (live kinds 1-3)
  std::uint64_t dataBytes = 0;       // for %EOF
  std::uint64_t cursorTime = 0;      // 32.32 time of the cursor's scan (time field 0)
};
// The status line with the values at the cursor drawn in (UpdateReadouts): the live display
// value, the marker display value, %EOF and the cursor time.
std::string StatusLineWithReadouts(const StatusLineInput& in, const ReadoutPoint& p, const CursorReadouts& r);

// The strip label: the slot character and "=", then the 1-based channel in two characters (three
// from 100 channels), "0 " for an empty slot (channel < 0).
std::string StripLabelText(int slot, int channel, unsigned channels);
// The input a channel was recorded from.
struct AcquisitionNaming {
  std::uint8_t fileKind = 0;      // header byte 27
  bool zeroBased = false;         // file flag bit 9
  bool deviceFlag = false;        // with bit 9: groups of 32 instead of 16
  unsigned records = 29;
};
std::string FormatAcquisitionChannel(const ChannelRecord& r, const AcquisitionNaming& naming);
// A unit tag (6 characters, OEM) centred in six characters, in the ANSI code page.
std::string FormatUnitsTag(const ChannelRecord& r);

// Slope x count + intercept of a record.
double RawToEngineeringUnits(double count, const ChannelRecord& r);

}  // namespace kx::pb
