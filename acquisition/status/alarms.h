// The reaction to KivrelAlarm: the alarm state, the alarm sound of the sound-event scheme and the
// device-restart thread of an Ethernet instrument that quit; a key that resets a sounding alarm;
// and the end of the restart thread before a scan restart or at shutdown.
//
// Codes: 0x100 an alarm (taken only with the Alarm on Trigger preference), 0x101 the device
// quit (starts the restart thread, at most one at a time), 0x102 the reset, other codes above
// 0xFF except 0x103 raise the alarm code; codes up to 0xFF and 0x103 are ignored. While a sound
// plays for a higher code, a lower one is ignored.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/program/program_state.h"

namespace kx::acq {

inline constexpr std::uint32_t kAlarmTrigger = 0x100;
inline constexpr std::uint32_t kAlarmDeviceQuit = 0x101;
inline constexpr std::uint32_t kAlarmReset = 0x102;
inline constexpr std::uint32_t kAlarmIgnored = 0x103;

// The sound-event scheme of the program (under HKEY_CURRENT_USER) and the event it plays.
inline constexpr const char* kSoundSchemeKey = "AppEvents\\Schemes\\Apps\\Kivrel";
inline constexpr const char* kAlarmSoundEvent = "Limit";

// How long a scan restart waits for a running restart thread to end by itself before asking it
// to stop (tests shorten it).
std::uint32_t& RestartEndWaitMs();

void HandleAlarmCode(ProgramState& state, std::uint32_t code);
// A key pressed while the alarm sound plays stops the sound and clears the alarm.
void ResetAlarmByKey(ProgramState& state);

// The sound file of `eventName` in the scheme ("" when none is set): a bare file name lies in
// the MEDIA folder of the system folder.
std::string SoundEventFile(const std::string& eventName);
// With Alarm on Trigger: the "Limit" sound, looping until the alarm is reset.
void PlaySoundEvent(DeviceBinding& state);

}  // namespace kx::acq
