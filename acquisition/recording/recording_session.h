// The recording road of the acquisition program: the data-file header image built from the
// program's state, a new recording (header, side files, the disk writer's hand-shake, the arm),
// Stop, Close, the reopening of an existing file for append or recovery, event marks and
// comments, the file-full check and the report of a disk writer's error.
//
// Every wait on another process is bounded and ends early when that process has ended: the
// disk writer's answer and its mutex (a writer that did not start, died or keeps the mutex is
// reported with the disk-error message "Not ready"), the server's taking of an arm or stop, and
// the writer's having written every stored scan after a stop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/data_file/data_file.h"
#include "acquisition/program/program_state.h"
#include "acquisition/recording/event_marks.h"
#include "acquisition/recording/recording_busy.h"

namespace kx::acq {

// What the data file's writes need of the program: its boxes, its clock, Write Through.
RecordingEnvironment RecordingEnvironmentOf(ProgramState& state);

// Whether the disk writer runs (false when it did not start or has ended).
PeerAlive WriterAlive(ProgramState& state);
// True while the disk writer still has the recording's file open, as it says in the control
// block (a reader of the file, such as a playback program, does not count). After its go it
// holds the file until the end of its turn at the mutex, so a writer that holds the file while
// this program owns the mutex is waiting for that turn. A writer that ended holds nothing.
bool WriterHoldsFile(ProgramState& state);

// Time-outs of the recording's waits (tests shorten them).
struct RecordingTimeouts {
  std::uint32_t writerAnswerMs = 10000;
  std::uint32_t serverArmMs = 10000;
};
RecordingTimeouts& RecordingWaits();

// The header image of a recording from the program's state (channel records in scan order, R
// records, the carried display fields).
DataFileImage BuildFileHeader(const ProgramState& state);
// The records of a new file's header for the channels the program scans (29 for inputs up to
// 16, more for higher inputs).
unsigned NewFileRecordCount(const ProgramState& state);

// The annotation texts of the recorded channels, in record order.
std::vector<std::string> RecordedAnnotations(const ProgramState& state);

// False (after warning 0) when `path` cannot name a data file: a side file's extension, or too
// long for the control block's recording path.
bool DataFileNameUsable(WindowState& state, const std::string& path);
// Names `path` as the chosen data file: false (after warning 0) when the name cannot be used.
bool ChooseDataFile(ProgramState& state, const std::string& path);

// Record on a file that is not open (newFile) or an open one (continue): 0 when storing started,
// else 1 (after its message).
int StartRecordingFile(ProgramState& state, bool newFile);
// Arms storage and waits for the server to take it (bounded).
void ArmAndWaitScan(ProgramState& state);
// Stop: storage ends, the file stays open; waits until the writer has written what was stored.
// "WAIT" shows on the status line while it waits.
void StopRecording(ProgramState& state);
// Triggered Storage without a channel trigger: a recording stores until its file is full.
bool StoresWithoutChannelTrigger(const ProgramState& state);
// Waits while the recording stores (the file has room and RECORDING is set), showing "WAIT" and
// keeping the program's windows working; the user ends it early through `stopAsked`, and it ends
// when the server ends or the program quits. False when the program ended meanwhile.
bool WaitForStorageEnd(ProgramState& state, const std::function<bool()>& stopAsked);
// Ends the disk writer's file: fileBytesLeft 0 (and an arm request cleared while the device
// restarts), then the writer's mutex back unless the program holds it. The wait is bounded,
// paints the program's windows and ends early when the writer has ended. True when the program
// holds the mutex afterwards.
bool HoldKivrelMutex(ProgramState& state);
// What a close came to.
enum class CloseResult {
  closed,          // the file is closed (or none was open)
  failed,          // the file could not be closed: its side files stay for a later reopen
  alreadyClosing,  // a close of the file is under way (a close never runs inside another): it
                   // finishes the file
};
// Close. A mark with a comment that the producer never took is written at the end of the
// recorded scans first. The name advances to the next number unless it is kept (Freeze).
CloseResult CloseRecording(ProgramState& state);
// Opens an existing data file for append (recovering an unfinished one) and sets the acquisition
// up from its header when its channels are not those of the set-up: 0, or -1 after its message,
// when the file is refused (a channel the instrument does not have) or could not be opened; the
// name is then emptied, so that no later Record writes the file anew.
int ReopenForAppend(ProgramState& state, const std::string& path);
// The refusal of a file that this program cannot append to (packed, 16-bit data, or recorded
// channels the instrument cannot record again), read before anything of the file is changed:
// false after its message. A header that cannot be read passes: the reopen reports it.
bool AppendableFile(ProgramState& state, const std::string& path);
// No data file: the name emptied, no append, the header image's counts those of a new file.
void ForgetDataFile(ProgramState& state);
// The start-up's part of an append, before the acquisition is set up from the file: the file's
// trailer back into its side files (or an unfinished recording recovered from them) and its
// annotations given to its channels; the recording continues once the scan runs. 0, or -1 after
// its message.
int ReopenAtStartup(ProgramState& state, const std::string& path);

// The channels' annotations written anew into the open recording's .KVU: 0, or 1 after its
// warning (or when no recording is open).
int WriteAnnotationSideFile(ProgramState& state);

// The file-full check of every display update.
void CheckFileFull(ProgramState& state);
// The message for diskWriterResult (which it clears and remembers).
void ReportDiskError(ProgramState& state);

}  // namespace kx::acq
