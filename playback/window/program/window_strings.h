// The window layer's texts of the playback program's string table (start-up, resizing, keys,
// timers, the Open dialog, the splash) beside the file layer's.
#pragma once

#include "playback/file/playback_strings.h"
#include "ui/base/win_types.h"

namespace kx::pb {

inline constexpr PbString kStrHomeIgnored = static_cast<PbString>(16);
inline constexpr PbString kStrEndIgnored = static_cast<PbString>(17);
inline constexpr PbString kStrNoMemoryBitmap = static_cast<PbString>(66);
inline constexpr PbString kStrNoMemoryChannels = static_cast<PbString>(67);
inline constexpr PbString kStrVersion = static_cast<PbString>(114);
inline constexpr PbString kStrBoardMissing = static_cast<PbString>(117);
inline constexpr PbString kStrNoTimers = static_cast<PbString>(120);
inline constexpr PbString kStrPlaybackWord = static_cast<PbString>(149);
inline constexpr PbString kStrVolt = static_cast<PbString>(223);
inline constexpr PbString kStrInputAveraging = static_cast<PbString>(230);
inline constexpr PbString kStrAlwaysOnTop = static_cast<PbString>(231);
inline constexpr PbString kStrOpenTitleStartup = static_cast<PbString>(233);
inline constexpr PbString kStrOpenTitle = static_cast<PbString>(365);
inline constexpr PbString kStrNoMemoryBlockBuffer = static_cast<PbString>(382);
inline constexpr PbString kStrNoWindowsFolder = static_cast<PbString>(430);

// Adds the file layer's and the window layer's texts to the process's string table.
void RegisterPlaybackWindowStrings();

}  // namespace kx::pb
