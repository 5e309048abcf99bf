// Paths and names of the playback program: the platform's separators in one place, the numbered
// next file name, the per-channel output extension, the start-up command line with its options,
// and the parameter file's sibling AUTORCRD.INI with the name it passes on.
#pragma once

#include <cstddef>
#include <string>

namespace kx::pb {

// Index of the character after the folder part of `path` (after its last separator), 0 when
// there is none. The separators are the platform's ("/") and the stored forms "\" and ":".
std::size_t FileNameStart(const std::string& path);
// The folder part, up to and including its last separator ("" when none).
std::string FolderOf(const std::string& path);
// The file part (after the last separator).
std::string FilePartOf(const std::string& path);

// Advances the digits right before the extension's dot (or the end) with carry: true when a
// digit moved without carry out of the run, false when every digit wrapped or there is none.
bool NextFileName(std::string& name);

// Three characters for channel index `channel`: the extension's first letter, "1" or "2" for
// the tens, then the tens digit and the units digit of channel + 1.
std::string FormatChannelExtension(char extensionLetter, int channel);

struct PlaybackCommandLine {
  std::string driverLibrary;  // "-D"
  int deviceNumber = -1;      // "-N"
  bool follow = false;        // "-A"
  std::string name;           // the rest: a data-file name, a pattern, or "*"
};
// Options only at the front and only in the order -D, -N (only after -D), -A; a name in double
// quotes loses them.
PlaybackCommandLine ParsePlaybackCommandLine(std::string text);

// AUTORCRD.INI beside the parameter file.
std::string AutoRecordIniPath(const std::string& parameterFilePath);

}  // namespace kx::pb
