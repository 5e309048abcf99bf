// The file layer's part of opening and closing the viewed file: the full path, the shared-read
// handle, the first bytes that tell a current header from an older one, the channel records and
// the first data byte, ReadFileHeader, the side files of an unfinished recording, the refusal of a
// header without data, and the annotation text. The window layer builds its display on top.
#pragma once

#include <string>

#include "playback/file/open_file_state.h"

namespace kx::pb {

// Result of OpenFileLayer beside 0 and the reports' results.
inline constexpr int kOpenFailed = 2;      // the file could not be opened (message 0)
inline constexpr int kOpenNoData = 116;    // a header but no data (message 116)
inline constexpr int kOpenNoDataFollowing = 14;  // the same in follow mode (no message)
inline constexpr int kOpenCardFile = 464;  // a memory-card recording for the other edition
// Neither a current nor an older header (no message): the caller offers the conversion.
inline constexpr int kOpenUnknownLayout = -12;
// The user's refusal of an older-layout reading (message 14 or 464 shown).
inline constexpr int kOpenOlderRefused = -1;

// Opens `name` for viewing into `state` (which is reset first, keeping owner, edition, the
// parameter display options and follow mode): 0 with fileValid set, else the error value after its message.
// A file without a current header is read as an older-layout file when its sixteen input ranges
// are ranges that layout knows, else kOpenUnknownLayout. With `asOlderLayout` (the user chose to
// read it so) the range test is skipped; a file too short for that layout (message 14) or a
// memory-card header (message 464) gives kOpenOlderRefused.
int OpenFileLayer(OpenFileState& state, const std::string& name, bool asOlderLayout = false);

// The first bytes of the last file opened mark a memory-card header (its size and record
// layout), whatever its end mark says: such a file is no older-layout file.
bool HasCardHeaderMarks(const OpenFileState& state);

// Closes the handle and the side files and forgets the file.
void CloseFileLayer(OpenFileState& state);

}  // namespace kx::pb
