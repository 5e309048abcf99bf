// The note file and the texts of its lines.
#include "playback/save/note_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/file.h"
#include "platform/staged_copy.h"
#include "playback/file/message_boxes.h"
#include "playback/save/header_writer.h"
#include "playback/text/line_start.h"
#include "playback/text/number_text.h"
#include "playback/text/time_unit.h"

namespace kx::pb {
namespace {

constexpr char kEndOfFile = 26;

std::string Printf(const char* format, int decimals, double value) {
  char text[400];
  const int n = std::snprintf(text, sizeof text, format, decimals, value);
  return std::string(text, static_cast<std::size_t>(std::max(0, std::min<int>(n, sizeof text - 1))));
}

}  // namespace

int NoteTimeDecimals(double sampleInterval) {
  if (!(sampleInterval > 0) || !std::isfinite(sampleInterval)) return 3;
  return std::max(0, 3 - static_cast<int>(std::floor(std::log10(sampleInterval))));
}

char NoteDelimiter(std::uint8_t code) {
  if (code == 0) return ',';
  if (code == 1) return ' ';
  return static_cast<char>(code);
}

double RawUnsignedValue(int count) {
  return static_cast<std::uint16_t>(count * 4 - 0x8000) * 0.0001;
}

std::string NoteExponentialField(double value, bool lowerCase) {
  if (!std::isfinite(value)) {
    std::string text = Printf("%*f", static_cast<int>(kNoteFieldWidth), value);
    return text;
  }
  return FormatExponential(value, lowerCase);
}

std::string NoteFixedField(int decimals, double value, bool lowerCase) {
  if (decimals >= 0 && decimals < static_cast<int>(kNoteFieldWidth) && std::isfinite(value)) {
    const std::string text = Printf("%11.*f", decimals, value);
    if (text.size() == kNoteFieldWidth) return text;
  }
  return NoteExponentialField(value, lowerCase);
}

std::string NoteCommentLine(const std::string& comment, std::size_t channels) {
  const std::size_t inside = 12 * (channels + 2) - 2;
  std::string text = comment.substr(0, std::min(inside, kNoteCommentMax));
  text.resize(inside, ' ');
  return "\"" + text + "\"\r\n";
}

std::string NoteValueLine(const NoteValues& values, const NoteOptions& options) {
  const bool lower = (options.options & 0x04) != 0;
  // Each time in the unit the status line shows it in: the cursor's time from the start of the
  // file in seconds while minutes and seconds are shown, the time from the marker in
  // milliseconds whenever they are chosen.
  const double fromStart = TimesFromStartInMilliseconds(options.timeOptions) ? 1000.0 : 1.0;
  const double fromMarker = (options.timeOptions & 0x04) ? 1000.0 : 1.0;
  std::vector<std::string> fields;
  fields.push_back(NoteFixedField(values.timeDecimals, values.cursorSeconds * fromStart, lower));
  fields.push_back(values.markerToCursorSeconds
                       ? NoteFixedField(values.markerTimeDecimals.value_or(values.timeDecimals),
                                        *values.markerToCursorSeconds * fromMarker, lower)
                       : std::string(".0000000000"));
  for (double v : values.channels) fields.push_back(NoteExponentialField(v, lower));
  const char delimiter = NoteDelimiter(options.delimiter);
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    line += fields[i];
    if (i + 1 < fields.size() || (options.options & 0x02)) line += delimiter;
  }
  return line + "\r\n";
}

int ChooseNoteFile(NoteFileState& note, const std::string& path, ui::HWND owner, bool replace) {
  plat::File file = plat::File::Open(path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::OpenAlways);
  if (!file || !file.close()) {
    MessageByIdWithText(owner, PbString::cannotClose, path);
    return 1;
  }
  note.open = true;
  note.path = path;
  note.replacing = replace;
  return 0;
}

namespace {

// The first note after the user agreed to replace the file: the file becomes that note, whole,
// in one step, or stays as it was.
int ReplaceWithNote(NoteFileState& note, const std::string& text, ui::HWND owner) {
  if (!plat::StagedCopy::WriteWhole(note.path, text.data(), text.size())) {
    note.open = note.replacing = false;
    MessageByIdWithText(owner, PbString::cannotWrite, note.path);
    return 1;
  }
  note.replacing = false;
  return 0;
}

}  // namespace

int NotepadAnnotation(NoteFileState& note, const NoteOptions& options, const NoteValues& values,
                      const std::optional<std::string>& comment, ui::HWND owner) {
  if (!note.open) return 1;
  if (note.replacing) {
    std::string text = comment ? NoteCommentLine(*comment, values.channels.size()) : std::string();
    return ReplaceWithNote(note, text + NoteValueLine(values, options), owner);
  }
  plat::File file = plat::File::Open(note.path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::OpenAlways);
  const std::int64_t end = file ? file.size() : -1;
  if (!file || end < 0) {
    note.open = false;
    MessageByIdWithText(owner, PbString::cannotReopen, note.path);
    return 1;
  }
  // The end byte that another window (or this one, for an earlier data file) put at the close of
  // the same note file is written over, so that no reader stopping at it misses this note; the
  // file gets it back when a window closes it. A last line left without its end (a kill, another
  // program) keeps its text, and this note starts a line of its own.
  const bool overEndByte = FileByteAt(file, end - 1) == kEndOfFile;
  const std::int64_t at = overEndByte ? end - 1 : end;
  std::string text(LineBreakBeforeAppend(FileByteAt(file, at - 1)));
  if (comment) text += NoteCommentLine(*comment, values.channels.size());
  text += NoteValueLine(values, options);
  if (!WriteFileAt(file, static_cast<std::uint64_t>(at), text.data(), text.size())) {
    // A note the disk took only part of is cut off again: the file keeps whole lines, and the
    // notes of a later choice of the same file do not follow a broken one.
    CutFileAt(file, static_cast<std::uint64_t>(at));
    if (overEndByte) WriteFileAt(file, static_cast<std::uint64_t>(at), &kEndOfFile, 1);
    note.open = false;
    MessageByIdWithText(owner, PbString::cannotWrite, note.path);
    return 1;
  }
  if (!file.close()) {
    note.open = false;
    MessageByIdWithText(owner, PbString::cannotClose, note.path);
    return 1;
  }
  return 0;
}

void CloseNoteFile(NoteFileState& note, const NoteOptions& options, ui::HWND owner) {
  if (!note.open) return;
  note.open = false;
  if (std::exchange(note.replacing, false)) return;  // no note taken: nothing of the file replaced
  plat::File file = plat::File::Open(note.path, plat::FileAccess::ReadWrite, plat::FileShare::Read,
                                     plat::FileDisposition::OpenAlways);
  if (!file) {
    MessageByIdWithText(owner, PbString::cannotReopen, note.path);
    return;
  }
  if (options.options & 0x01) {
    // One end byte, at the end: a file that another window closed since the last note here
    // already has it.
    const std::int64_t end = file.size();
    if (end < 0 || (FileByteAt(file, end - 1) != kEndOfFile &&
                    !WriteFileAt(file, static_cast<std::uint64_t>(end), &kEndOfFile, 1))) {
      MessageByIdWithText(owner, PbString::cannotWrite, note.path);
    }
  }
  if (!file.close()) MessageByIdWithText(owner, PbString::cannotClose, note.path);
}

}  // namespace kx::pb
