// The files the playback program reads at start-up: the parameter file DIZERARO.BIN (in the
// current folder first, then the program's) with the values the program keeps from its fixed
// block, and AUTORCRD.INI beside it, which names the recording the acquisition program made last.
#pragma once

#include <optional>
#include <string>

#include "playback/window/program/program_state.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr char kParameterFileName[] = "DIZERARO.BIN";

// The path of the parameter file to read: the current folder's, else the program folder's.
std::string FindParameterFile();

// Reads the fixed block into `p` and takes its values. False after message 0 (not found or not
// openable) or 1 (fewer than 1024 bytes).
bool ReadParameterFile(ui::HWND owner, PlaybackParameters& p);

// The data-file name AUTORCRD.INI passes on: the parameter file's folder and the file's first
// line. Nothing after message 0 (not openable), 1 (no line end in what was read) or 4.
std::optional<std::string> ReadAutoRecordName(ui::HWND owner, const std::string& parameterFilePath);

}  // namespace kx::pb
