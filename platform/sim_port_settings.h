// The line settings the host gave a simulated port, as the instrument end of the pseudo-terminal
// sees them (for the simulator's record of what the host chose).
#pragma once

#include "platform/win_types.h"

namespace plat {

struct PtyLineSettings {
  DWORD baud = 0;
  BYTE byteSize = 8;
  BYTE parity = 0;    // NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY
  BYTE stopBits = 0;  // ONESTOPBIT, TWOSTOPBITS
  bool hardwareFlow = false;
};

// Reads the settings of the terminal behind the master descriptor of a pseudo-terminal pair.
bool ReadPtyLineSettings(int masterFd, PtyLineSettings* settings);

}  // namespace plat
