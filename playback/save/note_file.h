// The note file: Note appends one line to a text file chosen once per open data file (the cursor
// time, the time from the time marker to the cursor, and every displayed channel's value at the
// cursor); Commented Note writes a quoted comment line of the same width before it. The file is
// not held open between notes, and is closed (optionally with an end-of-file byte 26) when the
// data file is closed.
//
// Fields are 11 characters, each followed by the delimiter but the last (the last too with
// option bit 1); a line of N channels is 12 (N + 2) - 1 characters and CR LF:
//   time       the value with the time decimals right-aligned in 11 ("     2.5000"), or the
//              exponential field when it does not fit
//   marker     the same, or ".0000000000" while the time marker is off
//   values     exponential: " 1.2345E+03" (a two-digit exponent, three from 100 on; a value too
//              small for two digits is " 0.0000E+00"); option bit 2 writes "e"
//   comment    '"', the comment (cut), blanks, '"' at position 12 (N + 2) - 1, CR LF
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace kx::pb {

// Options from the parameter file.
struct NoteOptions {
  std::uint8_t options = 0;    // byte 951: bit 0 byte 26 at close, bit 1 delimiter after the last
                               // value, bit 2 lower-case exponent
  std::uint8_t delimiter = 0;  // byte 773: 0 ",", 1 " ", else the character itself
  std::uint8_t timeOptions = 0;  // byte 782: bit 2 milliseconds, bit 4 minutes and seconds
};

struct NoteFileState {
  bool open = false;
  std::string path;
  bool replacing = false;  // the user agreed to replace the file: its first note takes its place
};

// The values of one note, as the window reads them at the cursor.
struct NoteValues {
  double cursorSeconds = 0;                  // cursor scan x sample interval
  std::optional<double> markerToCursorSeconds;  // none while the time marker is off
  std::vector<double> channels;              // engineering units of every displayed channel
  int timeDecimals = 3;                      // of the cursor's time, in its unit
  std::optional<int> markerTimeDecimals;     // of the time from the marker in its unit (none: the same)
};

inline constexpr std::size_t kNoteFieldWidth = 11;
inline constexpr std::size_t kNoteCommentMax = 3071;

// The decimals of time displays: max(0, 3 - the decimal exponent of the scan interval).
int NoteTimeDecimals(double sampleInterval);
// The delimiter character of the parameter byte.
char NoteDelimiter(std::uint8_t code);
// The value of a channel shown as raw unsigned data: (count x 4 - 0x8000) as an unsigned 16-bit
// number x 0.0001.
double RawUnsignedValue(int count);

// The exponential field (11 characters below an exponent of 100).
std::string NoteExponentialField(double value, bool lowerCase);
// The fixed-point field: 11 characters, or the exponential field when the value does not fit.
std::string NoteFixedField(int decimals, double value, bool lowerCase);
// The comment line for `channels` displayed channels (with CR LF).
std::string NoteCommentLine(const std::string& comment, std::size_t channels);
// The value line (with CR LF).
std::string NoteValueLine(const NoteValues& values, const NoteOptions& options);

// Remembers the file the user chose for the notes (created when missing): 0, or 1 after message 4
// (it could not be made and closed). With `replace` (the user agreed to replace it) the file is
// left as it is until the first note, which takes its place whole: a run that writes no note, or
// is stopped before it, leaves the file as it was.
int ChooseNoteFile(NoteFileState& note, const std::string& path, ui::HWND owner, bool replace = false);
// Appends the comment line (when given) and the value line: 0, or 1 after message 2, 3 or 4,
// after which the note file counts as closed.
int NotepadAnnotation(NoteFileState& note, const NoteOptions& options, const NoteValues& values,
                      const std::optional<std::string>& comment, ui::HWND owner);
// Closes the note file, appending byte 26 with option bit 0 (messages 2, 3, 4 on failures); a
// file still waiting to be replaced is left as it is.
void CloseNoteFile(NoteFileState& note, const NoteOptions& options, ui::HWND owner);

}  // namespace kx::pb
