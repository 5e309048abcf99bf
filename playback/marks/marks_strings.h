// The marks library's texts of the playback program's string table: the refusals of the cursor
// and mark commands, the mark search's end messages, and the clipboard messages of the event list
// and the channel settings. RegisterMarksStrings adds them beside the file layer's.
#pragma once

#include "playback/file/playback_strings.h"

namespace kx::pb {

namespace MarksText {
inline constexpr PbString cursorOutsideData = static_cast<PbString>(23);
inline constexpr PbString stripOneEmpty = static_cast<PbString>(24);
inline constexpr PbString noMarksBefore = static_cast<PbString>(53);
inline constexpr PbString marksNotShown = static_cast<PbString>(55);
inline constexpr PbString compressionNotOne = static_cast<PbString>(56);
inline constexpr PbString cannotToggleFirst = static_cast<PbString>(57);
inline constexpr PbString cannotDeleteFirstPositive = static_cast<PbString>(58);
inline constexpr PbString noMarksAfter = static_cast<PbString>(60);
inline constexpr PbString clipboardBusy = static_cast<PbString>(95);
inline constexpr PbString noMemoryToCopyMarks = static_cast<PbString>(108);
inline constexpr PbString noMemoryToCopyListing = static_cast<PbString>(110);
}  // namespace MarksText

// Adds the marks library's texts to the process's string table.
void RegisterMarksStrings();

}  // namespace kx::pb
