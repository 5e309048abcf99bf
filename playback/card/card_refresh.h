// Following a card recording while the instrument writes it: the refresh re-reads the header's
// progress (counts, start and stop times, write position, recording state) and moves the end of
// the data with the recording state; the alarm handler (code 259 of KivrelAlarm) refreshes and
// tells the window what to redo, reacting once to each change into the states 0xC0 and 0x80.
#pragma once

#include "playback/card/card_edition.h"
#include "playback/file/sample_reader.h"

namespace kx::pb::card {

// RefreshGrowingFile of a card recording: 0 (nothing new, or an error was reported), 1 (the data
// grew), -1 (complete since the last look). A complete header that no longer fits the file raises
// the program's exception 2.
int RefreshCardFile(OpenFileState& state, CardFileState& card);

// What the window redoes after an alarm.
enum class AlarmResponse {
  none,             // no file is open
  relayout,         // became circular (0xC0): recompute the cursor offset, lay out and repaint
  redrawTimeField,  // bring the status line's time field up to date
  reloadBlock,      // started to wrap (0x80): the next sample block is loaded again
};

// The alarm handler: refreshes the file, makes time positions start again from the start time
// just read, and forgets the loaded sample block when the order of the data changed.
AlarmResponse OnAlarmMessage(OpenFileState& state, CardFileState& card, SampleBlockBuffer& buffer);

}  // namespace kx::pb::card
