// What the status panel, the alarm handling and the file-full handling keep between messages:
// the alarm (a sound plays, the highest code received), the device-restart thread, the texts the
// panel last drew (a field is drawn again only when its text changed), the recording state shown
// while a recording command waits, the numbering of the next data file, and which lost peer
// was reported.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "acquisition/data_file/next_file_name.h"
#include "acquisition/device/device_restart.h"

namespace kx::acq {

struct AlarmState {
  bool alarmSound = false;      // the alarm sound plays
  std::uint32_t alarmCode = 0;  // the highest alarm code received; 0 = none
};

struct StatusState {
  AlarmState alarm;
  DeviceRestart restart;
  // The text last drawn at each place: key = line x 256 + column.
  std::map<int, std::string> drawn;
  bool fileFullShown = false;   // "FILE FULL" stays until storing starts again
  bool waitShown = false;       // "WAIT": Stop or Record waits for the storage to end
  FileNameNumbering numbering;  // of the next file after a full one
  bool instrumentLostShown = false;  // the lost instrument was reported (again once it is back)
  bool compressorLostShown = false;  // the compressor's end was reported
  std::uint64_t lastPeerLookMs = 0;  // when the peer processes were last looked at (0: never)
};

}  // namespace kx::acq
