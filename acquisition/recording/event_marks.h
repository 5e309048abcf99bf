// Event marks and their comments while a recording stores: Insert Mark and Insert Commented Mark
// (the comment's text goes to .KVN first, then the producer writes the mark and the text's
// reference into .KVE); the comment that waits for the instrument's own event while a remote
// mode is on, written by the display update; and a commented mark that no producer took (its
// instrument stopped answering), which the program writes itself at the end of what was
// recorded as soon as the wait for the producer ends, so that every comment entered is in the
// side files (the recording's crash record) and ends in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

// An event mark, with a comment when `comment` is given. Waits (bounded) until the producer took
// the mark; a mark without a comment then beeps when the producer stored it (.KVE grew), a
// commented mark it did not take or could not store is written by the program at the last scan
// the file holds, and a plain mark it could not store is reported. Nothing happens while no
// storage runs.
void InsertMark(ProgramState& state, const std::string* comment);

// Insert Commented Mark whose text is still to be asked: the mark is asked for now, at the scan
// the user chose it, with the reference to where its comment will be written (the present end of
// .KVN). Nothing when no storage runs or .KVN is not open; the caller then asks first and uses
// InsertMark. After the dialog, FinishCommentedMark writes the text (empty when cancelled) and
// waits for the producer as InsertMark does.
std::optional<std::uint32_t> AskForCommentedMark(ProgramState& state);
void FinishCommentedMark(ProgramState& state, const std::string& text);

// True while a remote event or storage mode is on: the instrument marks its own events.
bool AnyRemoteModeOn(const ProgramState& state);

// Insert Commented Mark while a remote mode is on: no program mark; `text` waits for the
// instrument's event and the display update writes it. A comment still waiting is written first.
void KeepCommentForInstrumentEvent(ProgramState& state, const std::string& text);

// The display update's part: a comment that waits (remote modes, the triggered display modes) is
// written to .KVN once the recording stores with no arm and no comment request pending.
void FlushEventComment(ProgramState& state);

// A mark whose request no producer took is taken back and written by the program: the mark at
// the last scan the file holds, then a commented mark's reference. Nothing when none waits.
void WriteUntakenMark(ProgramState& state);

// Close's part: the comment that waited for the next Record of the open file is written as a
// mark at the last scan the file holds with its reference (without a scan its text alone joins
// the file's comments); it is not kept for another file.
void WritePendingCommentAtEnd(ProgramState& state);

}  // namespace kx::acq
