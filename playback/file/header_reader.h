// Reading and checking a current data-file header: ReadFileHeader reads the fixed part and the
// channel records in a version-tolerant way (channel table at 100..110, records of 30..36 bytes),
// validates every field the program relies on (each failure reported as message 7 with the
// field's offset), works out the end of the data and where the trailer starts, and restores the
// view state the header carries. Every count and length is checked against the file's size
// before anything is read or allocated from it, and all positions are 64-bit.
#pragma once

#include <cstdint>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// 0, or the result of the report used (ReportReadError, ReportBadHeaderValue: 13), or 13 for a
// file of 16-bit data. Needs the file open, N, R, dataStart and trailerStart (the file size) set.
int ReadFileHeader(OpenFileState& state);

// 0, or ReportBadHeaderValue at 8, 12 or 16; sets trailerStart to headerSize + stored data bytes.
int CheckDataLengths(OpenFileState& state);

// hasTrailerMarks, markEntryCount, timeBaseOffset.
void CheckTrailerMarks(OpenFileState& state);

// The file offset after the last whole scan a file of `fileSize` bytes holds.
std::uint64_t WholeScansEnd(const OpenFileState& state, std::uint64_t fileSize);

// The end of the data of a file that is still being recorded (dataBytes below 2): the data
// runs to the last whole scan in the file. A packed file's end is worked out by
// ComputePackedDataEnd (playback/file/packed_layout.h).
void SetUnfinishedDataEnd(OpenFileState& state, std::uint64_t fileSize);

// The most sample bytes a header's 32-bit dataBytes can describe: a larger recording is refused.
inline constexpr std::uint64_t kMaxDataBytes = 0xFFFFFFFEu;

}  // namespace kx::pb
