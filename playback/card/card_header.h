// Opening a card recording in the memory-card edition: the 1536-byte card header read through the
// shared header reader (29 channel records, data from byte 1536), the count-range block at 1440,
// channels numbered by position, the event-marker channel and the display channel count, the
// refusal of packed files, the time repair, the end of the data by the recording state, and the
// search of the event marks held in the samples. Header positions are never trusted: a write
// position is kept inside the data the file holds, and in a circular recording inside its ring.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "playback/card/card_edition.h"

namespace kx::pb::card {

inline constexpr int kOpenSearchFailed = 8;  // the mark search ran out of memory or was cancelled

// Reads the card header of the open file (its first 8 bytes in the image, trailerStart the file
// size): 0, or the error value after its message (13 for a packed file, 116 for a header without
// data, 8 when the mark search failed or was cancelled, kOpenCardFile for a header that fails
// the header test). A search of the marks held in the samples runs under `watchSearch`'s watch
// when it is set.
int OpenCardFile(OpenFileState& state, CardFileState& card,
                 const std::function<std::unique_ptr<MarkSearchWatch>(ui::HWND)>& watchSearch);

// ReadFileHeader's end of data for a card recording: the time repair, then the end by the
// recording state (message 116 and the file closed for a growing file without scans).
int SetCardEndOfData(OpenFileState& state, CardFileState& card, std::uint64_t fileSize);

// The time repair of a card recording whose start or stop time is unknown, or whose stop time
// holds a negative count of recording lengths. A recording whose length is not final yet counts
// the scans the file (of `fileSize` bytes) holds. Results are kept inside 0..0xFFFFFFFF.
void RepairCardTimes(OpenFileState& state, std::uint64_t fileSize);

// Keeps the header's write position inside the scans the file holds and, in a circular
// recording (complete or still wrapping), inside its ring of S scans.
void KeepWritePositionInData(OpenFileState& state, std::uint64_t fileSize);

// The end of the data of a recording that is not complete, never beyond the whole scans the file
// holds: a ring (bit 7 of the state) whose length is known ends at headerSize + dataBytes, a
// growing recording at its write position, any other at the end of the file. A ring whose header
// holds no length yet (a data-byte count of 0) is the whole file, as the open read it: its end at
// the header would drop every scan.
std::uint64_t UnfinishedCardEnd(const OpenFileState& state, std::uint64_t fileSize);

// The count range of each channel from the count-range block (40 words).
void DeriveCountRanges(const OpenFileState& state, CardFileState& card, const std::uint16_t* block);

}  // namespace kx::pb::card
