// The memory-card edition as a program (KPVCARD): its edition record for the playback window.
// Its files are read by the card edition of the file layer; its window takes no part in the
// synchronisation of playback windows and listens to KivrelAlarm, whose code 259 says that the
// recording it shows has grown.
#pragma once

#include "playback/window/program/program_edition.h"
#include "playback/window/program/program_state.h"

namespace kx::pb::card {

inline constexpr char kAlarmMessageName[] = "KivrelAlarm";
inline constexpr ui::WPARAM kAlarmGrown = 259;

// KPVCARD's record.
const ProgramEdition& CardProgramEdition();

// The window's part of the alarm: the card edition's OnAlarmMessage, then what it asks the window
// to redo, with the view's data length following the file.
void OnCardAlarm(PlaybackProgram& p, ui::HWND window);

// The window's part when a refresh (by the alarm or by a command) found the recording completed
// as a ring: the blocks read in the stored order are dropped, the time marker and the cursor stay
// on the stored scans they were on, and the view is built again in the new order.
void FollowNewStoredOrder(PlaybackProgram& p);

// The window's part when a refresh found a ring still wrapping written on round: the blocks read
// before are dropped and the view is read again where it stands, the cursor on its scan.
void ShowScansWrittenOver(PlaybackProgram& p);

}  // namespace kx::pb::card
