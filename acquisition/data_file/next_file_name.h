// The name of the next data file when a full file is followed by a new one: either two names
// that alternate in the character before the extension (Record Next File on Full alone), or the
// decimal tail before the extension counted up, starting again from zero at the parameter
// file's number limit.
//
// The name is changed in place and never grows. The character before the extension is only
// ever changed into another character that a file name may hold: it is never one before the
// name's start, never a folder separator, and a step that would give a character no file name
// may hold goes on to the next one that is allowed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kx::acq {

struct FileNameNumbering {
  bool openNewFileOnFull = false;     // acquisitionOptions bit 1
  bool recordNextFileOnFull = false;  // acquisitionOptions bit 5
  std::uint32_t fileNumberLimit = 0;  // ParameterBlock 984
  std::int8_t alternateStep = 1;      // +1 at start; negated by each alternating step
};

// True for the characters that end a search for the extension (folder and drive separators).
bool IsNameSeparator(char c);
// True for a character a file name may hold.
bool IsFileNameCharacter(unsigned char c);

// 1 when `name` now holds the next name, 0 when it could not be advanced or its number wrapped
// to zero (see the header comment).
int NextFileName(std::string& name, FileNameNumbering& numbering);

// Steps `name` on through the numbering while `taken` says a file of that name is there: true
// with `name` (and the numbering) at the first name that is free, false with both unchanged
// when every name the numbering gives is taken (it comes back to a name it gave, or cannot step).
bool SkipTakenNames(std::string& name, FileNameNumbering& numbering,
                    const std::function<bool(const std::string&)>& taken);

// The name a start with "*" records after `name`, the one AUTORCRD.INI keeps (the last recording
// made): `name` becomes its next name. Without Record Next File on Full no file is to be written
// over, so the number goes on past names a file already has. True when that name is a new file
// to record; false when it is to be taken as a file named directly (appended to, never written
// anew unasked): the step came back to the last recording itself (a name without a number to
// count with both "on Full" options, a ring of one name), or no free name is left.
bool NextAutoRecordName(std::string& name, FileNameNumbering& numbering,
                        const std::function<bool(const std::string&)>& taken);

}  // namespace kx::acq
