// Opening a file of neither known layout: the conversion dialog asks for the file's format and an
// output name. Format 0 reads the file as an older-layout file after all (when it is long enough
// and not a memory-card recording); any other format closes the file and runs the outside
// converter "CONVERT.EXE -q <format> <input> <output>" from the program's folder, waits for it
// and opens its output in the file's place (which may lead to the dialog again).
#pragma once

#include <string>
#include <vector>

#include "playback/window/program/program_state.h"

namespace kx::pb {

// The converter's argument vector for input format `format`.
std::vector<std::string> ConverterCommand(const std::string& programFolder, int format, const std::string& input,
                                          const std::string& output);

// The file layer's open of `name` with the conversion above: 0 with the file (or the converter's
// output) open, -1 when the dialog was cancelled or the older reading refused, the system error
// when the converter could not be started (message 18), else the file layer's error.
int OpenFileLayerConverting(PlaybackProgram& p, const std::string& name);

}  // namespace kx::pb
