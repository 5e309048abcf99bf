// The recorded sound service.
#include "ui/window/sound.h"

#include <mutex>

namespace ui {
namespace {

// Beeps and sound requests all become a SoundRecord that Record stores and then hands to the
// installed player. One lock guards both the list and the player.
struct Sounds {
  std::mutex lock;
  std::vector<SoundRecord> records;
  std::function<void(const SoundRecord&)> player;
};

// Not deleted, so sounds requested during static destruction still find it.
Sounds& S() {
  static Sounds* s = new Sounds;
  return *s;
}

// The player is called on a copy after the lock is released, so it may itself call into this
// service. The result is TRUE even with no player installed.
BOOL Record(SoundRecord r) {
  std::function<void(const SoundRecord&)> player;
  {
    std::lock_guard guard(S().lock);
    S().records.push_back(r);
    player = S().player;
  }
  if (player) player(r);
  return TRUE;
}

}  // namespace

BOOL MessageBeep(UINT type) { return Record({SoundRecord::Kind::MessageBeep, type, 0, 0, {}}); }

BOOL Beep(DWORD frequency, DWORD durationMs) {
  return Record({SoundRecord::Kind::Beep, 0, frequency, durationMs, {}});
}

BOOL PlaySound(const std::string& nameOrFile, UINT flags) {
  return Record({SoundRecord::Kind::PlaySound, flags, 0, 0, nameOrFile});
}

std::vector<SoundRecord> RecordedSounds() {
  std::lock_guard guard(S().lock);
  return S().records;
}

void ClearRecordedSounds() {
  std::lock_guard guard(S().lock);
  S().records.clear();
}

void SetSoundPlayer(std::function<void(const SoundRecord&)> player) {
  std::lock_guard guard(S().lock);
  S().player = std::move(player);
}

}  // namespace ui
