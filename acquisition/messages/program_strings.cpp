// The texts of the acquisition program's string table.
#include "acquisition/messages/program_strings.h"

#include <map>
#include <string>

#include "ui/window/string_table.h"

namespace kx::acq {
namespace {

// Holds the program's texts by number and hands them to the window layer. RegisterProgramStrings
// copies the table into a map and registers it; from then on the message boxes find a text by its
// id through ui::LoadStringText and fill in its conversions. The ids that code uses by name come
// from KX_ACQ_NAMED_STRINGS, which yields both the StringId enum and kNamed. ProgramStrings and
// NamedStringIds give read-only views of the two arrays, so the table and the names can be
// compared without registering anything.
constexpr ProgramString kStrings[] = {
    // Files.
    {0, "Cannot open %s."},
    {1, "Cannot read %s."},
    {2, "Cannot write %s."},
    {3, "Cannot close %s."},
    {4, "Cannot seek %s."},
    // Calibration.
    {5, "Same data as high calibrator."},
    {6, "Same data as low calibrator."},
    {7, "Do low calibration first on zero Input Level."},
    {8, "Same value as entered for high calibrator."},
    {9, "Same value as entered for low calibrator."},
    {10, "Do Low Calibration first if High Cal Value is zero."},
    {11, "Same value entered for both calibrators."},
    // Limits, compression, palettes, channels, sizes.
    {13, "Limit is too close to opposite limit."},
    {14, "Limit is too low."},
    {15, "Limit is too high."},
    {16, "Compression exceeds limit of %s."},
    {17, "Compression is less than 1."},
    {18, "Please enter a Palette # between 0 and 15."},
    {19, "Too few channels."},
    {20, "Too many channels."},
    {21, "Size must not exceed %s KB."},
    {22, "Size must be at least %s KB."},
    {23, "Channel number is invalid."},
    // Memory.
    {24, "Not enough memory to hold event markers from file."},
    {25, "Not enough memory for display rows."},
    {27, "Not enough memory to hold user annotation."},
    {28, "Not enough memory to display such a large window."},
    {30, "Not enough Global DOS memory for disk buffer."},
    {33, "Not enough memory for screen buffer."},
    // Clipboard, classes, device.
    {37, "Insufficient memory to copy bitmap this large to clipboard."},
    {38, "Insufficient memory to copy DIB this large to clipboard."},
    {39, "Another window already has clipboard open."},
    {40, "Could not register class."},
    {41, "Could not open data acquisition device."},
    // Values and rates.
    {42, "Sample rate must be %s to %s at current Edit Preferences Maximum Sample Rate."},
    {43, "Compression must be a multiple of %d at this sample rate and skip factor."},
    {44, "Value must not be less than %s."},
    {45, "Value must not be greater than %s."},
    {46, "Value is illegal."},
    {47, "Disk only has %s KiloBytes available."},
    {48, "Do you want to exit?"},
    {50, "Channel is not enabled."},
    {51, "Not enough memory for more comments."},
    {53, "Sample rate was reduced to %s (maximum sample rate)."},
    {54, "Not enough memory to save %s event marks."},
    // Recording.
    {56, "Recording ended with \"%s\". Correct error, then select OK."},
    {57, "Recording ended with disk full. Free up space for trailer, then select OK."},
    {59, "Install resident part of acquisition before Windows starts."},
    {63, "Cannot find Windows directory %s."},
    {65, "Sharing violation on %s. Exit playback during open for append."},
    {66, "Could not open %s, DOS error code = %s."},
    {67, "Not enough memory to hold event comments from file."},
    {69, "Turn OFF the POWER on the VI384."},
    {70, "At least one channel must be selected."},
    {72, "Number of channels will be changed to match switch on KX-384."},
    {75, "Sample rate/channel must be %s to %s at current Edit Maximum Sample Rate."},
    {76, "Input level is outside A/D converter range."},
    {77, "Sample rate was raised to %s (minimum sample rate)."},
    {83, "Cannot append to a file containing calculated channels."},
    {84, "Cannot set up from header with no physical channels."},
    {90, "Invalid time, enter HH:MM:SS."},
    {91, "At a sample rate of %s S/s,"},
    {92, "Additional &Size in KiloBytes ="},
    {93, "File %s has an invalid header."},
    {94, "Serial #: %s"},
    // Helper processes and the serial device.
    {95, "Cannot create process KXCMP%s, error code = %s."},
    {96, "Process KXCMP%s does not answer."},
    {104, "Serial Device is not responding."},
    {105, "Cannot append to a file with channels not supported by hardware."},
    {107, "Cannot create process KXCOM%s, error code = %s."},
    {108, "Cannot create process KVRDK%s, error code = %s."},
    {109, "First channel was enabled since all channels are on missing multiplexers."},
    {114, "Version 3.70"},
    {118, "The port COM%s is not available in Windows."},
    {119, "Cannot find DLL for device."},
    {120, "Non-numeric filename tail makes Record Next File on Full delete and rewrite."},
    {121, "Cannot execute %s.EXE, WinExec returned %s."},
    {122, "-FS %s"},
    {123, "+FS %s"},
    {124, "Data acquisition device is already open."},
    {128, "Packed files can only be opened with KIVREL playback."},
    {129, "This comment will be applied when recording is started."},
    {130, "File %s specifies unsupported 16-bit data."},
    {132,
     "KX-361 Acquisition\n"
     "for the KX data acquisition instruments\n"
     "\n"
     "Live display of every channel\n"
     "Recording to data files\n"
     "that survive a failure or crash"},
    // Dialog titles and labels.
    {133, "Channel %s Digital Input Inversions"},
    {134, "Channel %s Display Limits"},
    {135, "Channel %s Fixed Calibration"},
    {136, "Channel %s Settings"},
    {138, "Total bytes received from Ethernet = %s."},
    {140, "Maximum rate must be from %s to %s."},
    {141, "Sample rate must be from %s to %s at current baud rate."},
    {142, "CreateFile on COM%s failed with error code %s."},
    {143, "Sample rate exceeds %s (maximum sample rate)."},
    {144, "Sample rate is below %s (minimum sample rate)."},
    {145, "Sample Rate/Channel ="},
    {146, "Sample rate/channel was reduced to %s (maximum sample rate)."},
    {147, "Sample rate/channel was raised to %s (minimum sample rate)."},
    {148, "Sample rate/channel exceeds %s (maximum sample rate)."},
    {149, "Sample rate/channel is below %s (minimum sample rate)."},
    {150, "Channel %s Low Calibration"},
    {151, "Channel %s High Calibration"},
    {155, "DIV"},
    {156, "Channel %s Units/Division"},
    {157, "Magnitude is too small for vertical window size."},
    {159, "Frequency channel requires reconfiguring device baud rate to %s."},
    {160, "Maximum sample rate was raised to %s for frequency channel."},
    {161, "Maximum sample rate was lowered to %s for frequency channel."},
    {162, "Serial device did not stop properly."},
    {165, "Last Calibrated: %s"},
    {167, "Channel %s gain is too high for burst rate with multiple channels enabled."},
    {168, "Reduce channel %s gain or lower Edit Preferences Maximum Sample Rate to 900."},
    {170, "Was ScanDisk run since after failure or crash to avoid data loss in file %s?"},
    {171, "No data was physically written to file %s before the failure."},
    {172, "Were file system errors fixed on drive with file %s after failure or crash?"},
    {178, "Cannot connect to Ethernet device, Windows Sockets error code = %s."},
    {179, "Firmware Version: %s"},
    // Channel properties.
    {246, "Playback channel\t%d"},
    {247, "Acquisition channel\t%s"},
    {248, "None"},
    {249, "Sample rate (Hz)\t%s"},
    {250, "Sample rate divisor\t%u"},
    {251, "Effective sample rate (Hz)\t%s"},
    {252, "Acquisition method\t%s"},
    {253, "Average"},
    {254, "Maximum"},
    {255, "Minimum"},
    {256, "RMS"},
    {257, "Frequency"},
    {258, "Last Point"},
    {259, "Input type\t%s"},
    {260, "Linear"},
    {261, "Nonlinear"},
    {262, "Thermocouple"},
    {263, "Gain\t%ld"},
    {264, "Input level bottom\t%s"},
    {265, "Input units\t%s"},
    {266, "Input level top\t%s"},
    {267, "Dynamic range bottom\t%s"},
    {268, "Engineering units\t%s"},
    {269, "Dynamic range top\t%s"},
    {270, "User annotation\t%s"},
    {271, "File\t%s"},
    {272, "Insufficient memory to copy to clipboard."},
    {404, "B Thermocouple"},
    {405, "E Thermocouple"},
    {406, "J Thermocouple"},
    {407, "K Thermocouple"},
    {408, "R Thermocouple"},
    {409, "S Thermocouple"},
    {410, "T Thermocouple"},
    {411, "N Thermocouple"},
    {414, "%s does not support Durvex. Upgrade it to V3.20 or later."},
    {417, "Maximum rate/channel must be from %s to %s with current channel selections."},
    {421, "Another program is using device. To end it, unplug device and select OK."},
    {422, "Reconnect device and select OK."},
    {424,
     "At %s samples/sec/channel, no more than %s channel(s) may be enabled.\n"
     "Do you want to change the rate/channel to a new slower maximum?"},
    {425, "Sample rate/channel must be from %s to %s."},
    {426, "With %s channels enabled, the maximum rate/channel was reduced to %s."},
    {427, "Maximum Sample Rate/Channel ="},
    {428,
     "Click or press Space to select (check) or deselect.\n"
     "Double click or press + in top row empty box to select differential.\n"
     "Channel 9 is the digital input: click right or press I to select it.\n"
     "Channel 10 is the rate input."},
    {429, "Maximum sample rate was changed to %s for RMS or frequency channels."},
    {430, "Maximum sample rate was lowered to %s for the low sample rate."},
    {431, "Maximum sample rate was raised to %s for the high sample rate."},
    {432, "Digital"},
    {433, "Rate"},
    {434, "Count"},
    {435, "Total maximum burst rate must be between %s and %s."},
    {436, "Lower level is same as Upper."},
    {437, "Channel %s Engineering Unit Settings"},
    {439,
     "Click OK to change calibration slope and offset. To change only offset click Cancel and "
     "then \"Set Offset\"."},
    {440, "Set Channel %d Offset"},
    {441, "Value is outside dynamic range."},
    {442, "Input level is outside A/D converter range. Continue anyway?"},
    {443, "Input level is saturated."},
    {444, "Do you want to change channel %d EU values back to acquisition input units?"},
    // The program's own texts.
    {460, "Instruments of device code %s cannot be recorded by this program."},
    {461, "The instrument has %s inputs: %s of the channels asked for are recorded."},
    {462, "The line at %s baud is too slow for this instrument: it cannot carry even its slowest "
          "scan. Choose a higher baud rate."},
    {480, "%s was recovered. Event marks or comments that did not match its data were left out."},
    {488, "Cannot delete %s. Another program holds it open; the recording is complete without it."},
    {489, "The instrument does not answer: the mark and its comment were written at the end of what "
          "was recorded."},
    {490, "The file is full: the mark was not recorded."},
    {491, "The mark was not recorded: %s cannot be written."},
    {492, "The mark could not be recorded on its scan: it was written with its comment at the end of "
          "what was recorded."},
};

// Each X(name, id) line of the list becomes one StringId::name here, and the number is dropped
// because the enum already carries it. For example X(portOpenFailed, 142) gives portOpenFailed =
// 142 in the enum and StringId::portOpenFailed in this array. As both come from one list, a new
// name appears in both at once. Its text does not: a row with the same number has to be added to
// kStrings by hand, and the compiler accepts a name without one. LoadProgramText would then end in
// FatalTextMissing.
constexpr StringId kNamed[] = {
#define KX_ACQ_STRING_VALUE(name, id) StringId::name,
    KX_ACQ_NAMED_STRINGS(KX_ACQ_STRING_VALUE)
#undef KX_ACQ_STRING_VALUE
};

}  // namespace

// The view points into a constant array that lives as long as the program, so callers may keep it
// and nothing is copied. The order is that of the macro list, not of the numbers: 104, 118, 142
// and 162 are followed by 21. A search by number therefore has to go through the whole span; a
// binary search would miss entries.
std::span<const StringId> NamedStringIds() { return kNamed; }

// This view, too, stays valid for the life of the program, and the string_view in each row refers
// to a literal. It shows the built-in table, whether or not RegisterProgramStrings has run. Look a
// text up by comparing the id field, not by indexing: index 12 holds id 13, and the distance
// between index and id grows with each further gap.
std::span<const ProgramString> ProgramStrings() { return kStrings; }

// Has to run before the first message box, since the boxes ask the window layer for their texts by
// id and do not read kStrings themselves. A box whose text is not found there ends in
// FatalTextMissing, whatever it was meant to say.
void RegisterProgramStrings() {
  // Owns copies of the texts and lasts only until this function returns. It is filled completely
  // before it is handed over, so if memory runs out during the loop, the exception leaves before
  // RegisterStrings is called and no partial table is registered.
  std::map<ui::UINT, std::string> texts;
  // Assigning through the index means that a number entered twice would not be reported: the later
  // row would replace the earlier one. With two rows for 21, only the text of the second would
  // reach the window layer. The numbers in kStrings must therefore stay unique. The string is
  // built from the view's length, so the whole text is copied.
  for (const ProgramString& s : kStrings) texts[s.id] = std::string(s.text);
  // One call passes the whole table, including texts that have no name in StringId, such as 133,
  // the title "Channel %s Digital Input Inversions". Such a text can be loaded only by its number,
  // so searching for a name in StringId does not show whether a row is in use. The conversions are
  // still in place at this point; they are filled in each time a text is formatted.
  ui::RegisterStrings(texts);
}

}  // namespace kx::acq
