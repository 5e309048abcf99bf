// The side files of an unfinished recording (.KVE event-mark entries, .KVN comment texts, .KVU
// annotations), opened for reading beside the data file while the acquisition program may still
// append to them; the event-mark image (from the trailer or from .KVE), the annotation text (from
// the trailer or from .KVU) and the comment texts the marks refer to. Sizes come from the files
// themselves and are checked before anything is allocated; texts are bounded and terminated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// Longest comment text handed out (characters before the terminator).
inline constexpr std::size_t kCommentTextMax = 255;
// Longest annotation block: a text of at most 32 characters and its NUL per channel record.
inline constexpr std::size_t kAnnotationBlockMax = (kAnnotationMaxChars + 1) * kReaderMaxRecords;

// Opens the three side files beside the data file for reading (others may read, write and
// delete); a missing one is reported with message 0 and left absent.
void OpenSideFiles(OpenFileState& state);
void CloseSideFiles(OpenFileState& state);
// True when any of the three side files lies beside the viewed file.
bool SideFilesBeside(const OpenFileState& state);

// Fills markImage from the trailer or from .KVE: 0 (also when already loaded), 1 after a read or
// seek error (messages 5 and 1), -1 when the memory is missing (message 386).
int LoadEventMarks(OpenFileState& state);

// Re-reads the annotation text: from the trailer when the header has an annotation block (when its
// length changed or `force`), else from .KVU when that changed length (or `force`); reloads the
// marks when .KVE changed. 0, or 1 after a failure (messages 5 or 1).
int ReadAnnotationText(OpenFileState& state, bool force);

// Appends the .KVE entries written since the last look to markImage: 1 when there were new
// ones, else 0; a failure (message 1 or 5 with the side file's path) leaves .KVE absent.
int AppendSideFileMarks(OpenFileState& state);

// The annotation of channel position i (empty when there is none; at most 39 characters).
std::string ChannelAnnotation(const OpenFileState& state, unsigned channel);

// The highest entry value that is a comment reference among the viewed file's event-mark entries.
// Read from .KVE: every value up to the reference to the end of .KVN (a commented mark's reference
// is written before its text, so one may point at the end), and every value far below zero beyond
// the scans (the reference of a text lost with the end of a .KVN cut short by a crash). When
// .KVN's size cannot be taken (the file is gone), and in a trailer: -(scans in the file).
std::int64_t EntryCommentBound(OpenFileState& state);

// The comment text a reference entry points at: a predefined text, a .KVN text or a text of the
// trailer's comment pool; nothing when the reference points outside its file.
std::optional<std::string> CommentText(OpenFileState& state, EventMarkEntry reference);
// CommentText, with a text that cannot be read reported: message 1 with the .KVN side file's
// name for an unfinished recording, else the data-block error at the text's place in the file.
// `reported` keeps one run (a list, a copy, an export) to a single message however many of its
// texts fail.
std::optional<std::string> CommentTextOrReport(OpenFileState& state, EventMarkEntry reference, bool& reported);

}  // namespace kx::pb
