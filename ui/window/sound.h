// Sounds as a recorded service: beeps, named sound events and sound files are recorded (tests
// check "four beeps on file full"); nothing is played unless a player is installed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/base/win_types.h"

namespace ui {

enum : UINT { SND_SYNC = 0x0, SND_ASYNC = 0x1, SND_NODEFAULT = 0x2, SND_LOOP = 0x8,
              SND_PURGE = 0x40, SND_ALIAS = 0x10000, SND_FILENAME = 0x20000 };

struct SoundRecord {
  enum class Kind { MessageBeep, Beep, PlaySound } kind;
  UINT type = 0;          // MessageBeep type, or the PlaySound flags
  DWORD frequency = 0;    // Beep
  DWORD duration = 0;     // Beep
  std::string name;       // PlaySound: event name or file; empty stops
};

BOOL MessageBeep(UINT type);
BOOL Beep(DWORD frequency, DWORD durationMs);
BOOL PlaySound(const std::string& nameOrFile, UINT flags);

std::vector<SoundRecord> RecordedSounds();
void ClearRecordedSounds();
// Hosts may install a player; it is called after recording.
void SetSoundPlayer(std::function<void(const SoundRecord&)> player);

}  // namespace ui
