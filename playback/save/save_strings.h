// The saving library's texts of the playback program's string table: the question before a
// recording is finished, the memory messages of the save, the calibration questions and
// messages, and the note file's titles. RegisterSaveStrings adds them beside the file layer's.
#pragma once

#include "playback/file/playback_strings.h"

namespace kx::pb {

namespace SaveText {
inline constexpr PbString noteShown = static_cast<PbString>(219);
inline constexpr PbString noteTitle = static_cast<PbString>(240);
inline constexpr PbString noteLabel = static_cast<PbString>(241);
inline constexpr PbString noteFileTitle = static_cast<PbString>(242);
inline constexpr PbString acquisitionComplete = static_cast<PbString>(59);
inline constexpr PbString backToInputUnits = static_cast<PbString>(392);
inline constexpr PbString toInputUnits = static_cast<PbString>(393);
inline constexpr PbString calibrationSourceTitle = static_cast<PbString>(394);
inline constexpr PbString notNewHeader = static_cast<PbString>(395);
inline constexpr PbString notCalibrationFile = static_cast<PbString>(396);
inline constexpr PbString noMemoryToTransfer = static_cast<PbString>(397);
inline constexpr PbString noMemoryToRestore = static_cast<PbString>(398);
inline constexpr PbString noMemoryForComments = static_cast<PbString>(434);
inline constexpr PbString noMemoryForMarks = static_cast<PbString>(435);
}  // namespace SaveText

// Adds the saving library's texts to the process's string table.
void RegisterSaveStrings();

}  // namespace kx::pb
