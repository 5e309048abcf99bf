// Alarms, the alarm sound and the device-restart thread (see alarms.h).
#include "acquisition/status/alarms.h"

#include <algorithm>

#include "acquisition/control/reconfiguration.h"
#include "acquisition/program/command_calls.h"
#include "acquisition/view/status_panel.h"
#include "platform/filenames.h"
#include "platform/folders.h"
#include "platform/settings.h"
#include "ui/window/sound.h"

namespace kx::acq {
namespace {

void StopAlarmSound() { ui::PlaySound("", 0); }

// The callables hold copies of the two driver entries, not a reference to the program state. A
// driver without a stop entry gives an empty function.
void StartRestartThread(ProgramState& s) {
  if (!s.driver.RestartDevice) return;  // a serial instrument's driver has no restart
  auto restart = s.driver.RestartDevice;
  auto stop = s.driver.StopRestartDevice;
  s.status.restart.start([restart] { restart(nullptr); },
                         stop ? std::function<void()>([stop] { stop(); }) : std::function<void()>());
}

}  // namespace

// Returns a reference to the static, so a value written through it holds for later waits.
std::uint32_t& RestartEndWaitMs() {
  static std::uint32_t ms = 10000;
  return ms;
}

void HandleAlarmCode(ProgramState& s, std::uint32_t code) {
  AlarmState& a = s.status.alarm;
  if (code == kAlarmReset) {
    // A reset with no sound flagged clears only the device-quit code: a silent 0x104 stays, a
    // silent 0x101 goes to 0.
    if (a.alarmSound) {
      StopAlarmSound();
      a.alarmSound = false;
      a.alarmCode = 0;
    } else if (a.alarmCode == kAlarmDeviceQuit) {
      a.alarmCode = 0;
    }
    UpdateStatusPanel(s);
    return;
  }
  const bool preference = s.settings.switches.alarmOnTrigger;
  if (code <= 0xFF || code == kAlarmIgnored || (code == kAlarmTrigger && !preference)) return;
  // An equal code passes and starts the sound again; with 0x104 sounding, 0x101 stops here and
  // starts no restart.
  if (a.alarmSound && a.alarmCode > code) return;
  // Set from the preference, not from playback: with no sound file the flag is still true, so a
  // key can reset the alarm.
  a.alarmSound = preference;
  // While silent, a lower code gets this far and must not replace a higher one: 0x104 held and
  // 0x101 arriving leaves 0x104.
  a.alarmCode = std::max(a.alarmCode, code);
  UpdateStatusPanel(s);
  if (preference) PlaySoundEvent(s);
  if (a.alarmCode == kAlarmDeviceQuit) StartRestartThread(s);
}

void HandleAlarm(ProgramState& s, ui::WPARAM wParam, ui::LPARAM) {
  HandleAlarmCode(s, static_cast<std::uint32_t>(wParam));
}

void ResetAlarmByKey(ProgramState& s) {
  if (!s.status.alarm.alarmSound) return;
  HandleAlarmCode(s, kAlarmReset);
}

std::string SoundEventFile(const std::string& eventName) {
  const plat::SettingsKey key =
      plat::SettingsKey::Open(plat::SettingsRoot::CurrentUser, std::string(kSoundSchemeKey) + "\\" + eventName + "\\.Current");
  if (!key) return "";
  std::string value = key.queryString("").value_or("");
  if (value.empty()) return "";
  // A bare name is matched without regard to case; if nothing matches, the plain path is returned,
  // so a non-empty result doesn't prove the file exists.
  if (value.find('\\') == std::string::npos && value.find('/') == std::string::npos) {
    const std::string found = plat::FindFileNoCase(plat::SystemFolder() + "MEDIA/", value);
    return found.empty() ? plat::SystemFolder() + "MEDIA/" + value : found;
  }
  std::replace(value.begin(), value.end(), '\\', '/');
  return value;
}

void PlaySoundEvent(DeviceBinding& s) {
  if (!s.settings.switches.alarmOnTrigger) return;
  const std::string file = SoundEventFile(kAlarmSoundEvent);
  if (file.empty()) return;
  // SND_LOOP needs SND_ASYNC, and SND_NODEFAULT keeps a missing file silent.
  ui::PlaySound(file, ui::SND_ASYNC | ui::SND_LOOP | ui::SND_NODEFAULT | ui::SND_FILENAME);
}

void EndRestartThread(ProgramState& s) {
  // At shutdown the thread is asked to stop at once; otherwise it may finish its reconnect first.
  s.status.restart.end(s.shutdownDone ? 0 : RestartEndWaitMs());
}

}  // namespace kx::acq
