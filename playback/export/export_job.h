// What a Save As export is given: the output, the range between the data cursor and the time
// marker, the display compression and the channel selection, the option bytes of the parameter
// file and the comment texts the format dialogs built. The window fills it from its own state;
// the writers read nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "playback/file/sample_stepper.h"
#include "playback/save/calibration_file.h"
#include "playback/save/header_writer.h"
#include "playback/text/time_unit.h"
#include "ui/base/win_types.h"

namespace kx::pb {

// Save As formats ("1" .. ":"), as the radio buttons of the Save As dialog number them.
inline constexpr char kFormatAscii = '1';
inline constexpr char kFormatBinaryWithHeader = '2';
inline constexpr char kFormatBinary = '3';
inline constexpr char kFormatAsyst = '4';
inline constexpr char kFormatSpreadsheet = '5';
inline constexpr char kFormatHardCopy = '6';
inline constexpr char kFormatDadisp = '7';
inline constexpr char kFormatCalc = '8';
inline constexpr char kFormatEasyest = '9';
inline constexpr char kFormatPerChannel = ':';

// Spreadsheet options (parameter byte 950 XOR 3).
inline constexpr std::uint8_t kSheetSampleRate = 0x01;
inline constexpr std::uint8_t kSheetComments = 0x02;
inline constexpr std::uint8_t kSheetAnnotation = 0x04;
inline constexpr std::uint8_t kSheetUnits = 0x08;
inline constexpr std::uint8_t kSheetRelativeTime = 0x10;
inline constexpr std::uint8_t kSheetDateTime = 0x20;

// Data types of the ASYST and EASYEST formats.
inline constexpr int kAsystInteger = 4;
inline constexpr int kAsystReal = 1030;

struct ExportJob {
  char format = kFormatAscii;
  std::string outputPath;  // byte-exact, as chosen
  ui::HWND owner = 0;      // owner of the message boxes

  // The range: the sample offsets of the data cursor and the time marker (either order).
  std::int64_t cursorSample = 0, markerSample = 0;
  std::int32_t compression = 1;   // the display's K
  bool outputAllValues = false;   // "Output all values when compressed"
  unsigned columnMethod = 0;      // the compression method of a compressed column
  bool visibleChannelsOnly = false;
  std::vector<unsigned> slotChannels;  // the channel each strip shows, in strip order (>= N: none)
  int selectedSlot = -1;               // the selected waveform slot (-1: none)
  bool spectrumShown = false;          // a spectrum fills the lower pane
  // The inverse transform strip 2 shows in place of a channel (slot 1 holds the id R + 1); no
  // values: none. Its samples are the extra word of each scan, converted with record N.
  TransformSource transform;
  bool eventMarksShown = false;        // Options Event Marks

  // Parameter-file options.
  std::uint8_t delimiterByte = 0;    // byte 773: 0 ',', 1 ' ', else the character
  std::uint8_t exportFlags = 0;      // byte 951: bit 0 Ctrl-Z at the end, bit 2 lower-case e
  std::uint8_t displayOptions = 0;   // byte 782: bit 2 milliseconds, bit 7 fractional seconds
  std::uint8_t sheetOptions = 0;     // kSheet* bits
  unsigned markChannel = 0;          // byte 989: 1-based channel with a mark column, 0 none
  int timeDecimals = 3;              // decimals of the times from the start, in their unit

  // Texts of the format dialogs (OEM bytes).
  std::string headerComment;   // ASYST/EASYEST line 1; spreadsheet text 1
  std::string secondComment;   // ASYST/EASYEST line 2; spreadsheet text 2
  std::string dadispComment;   // "COMMENT " and the user's text
  std::string hardCopyComment; // format "6"
  int dataType = kAsystInteger;

  // The display a deferred hard copy of an older-layout file ("6") describes: the strip area's
  // height (the status line's top row), the screen format, the Units/Division option and, for
  // the first 16 channels, the strips' pixel scales and baseline offsets as the display holds them.
  int statusTop = 0;
  int screenFormat = 0;
  bool unitsPerDivision = false;
  std::array<std::int16_t, 16> stripDivisions{}, stripBaselines{};

  // The display state stored into copied headers ("2", "6"); none: the header's own.
  const SavedView* view = nullptr;
  // An older-layout file's calibration: a copy ("2") whose calibration was changed or read from
  // the calibration file gets a calibration file of its own beside it.
  CalibrationState* calibration = nullptr;
  bool calibrationFromFile = false;

  // Called with (rows written, rows) now and then; may be empty.
  std::function<void(std::uint64_t, std::uint64_t)> progress;

  char delimiter() const {
    return delimiterByte == 0 ? ',' : delimiterByte == 1 ? ' ' : static_cast<char>(delimiterByte);
  }
  bool lowerCaseExponent() const { return (exportFlags & 0x04) != 0; }
  bool endWithCtrlZ() const { return (exportFlags & 0x01) != 0; }
  bool milliseconds() const { return TimesFromStartInMilliseconds(displayOptions); }
  bool fractionalSeconds() const { return (displayOptions & 0x80) != 0; }
};

}  // namespace kx::pb
