// Reading a pseudo-terminal's line settings from its master side (termios2 for any baud rate).
#include "platform/sim_port_settings.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace plat {

// Asks the kernel once for the terminal's termios2 and translates its speed and flag bits into the
// Win32 numbers of PtyLineSettings. A negative descriptor or a failed ioctl returns false and
// leaves *settings untouched.
bool ReadPtyLineSettings(int masterFd, PtyLineSettings* settings) {
  struct termios2 t {};
  if (masterFd < 0 || ioctl(masterFd, TCGETS2, &t) != 0) return false;
  settings->baud = t.c_ospeed;
  switch (t.c_cflag & CSIZE) {
    case CS5: settings->byteSize = 5; break;
    case CS6: settings->byteSize = 6; break;
    case CS7: settings->byteSize = 7; break;
    default: settings->byteSize = 8; break;
  }
  if (!(t.c_cflag & PARENB))
    settings->parity = 0;
  else if (t.c_cflag & CMSPAR)
    settings->parity = (t.c_cflag & PARODD) ? 3 : 4;
  else
    settings->parity = (t.c_cflag & PARODD) ? 1 : 2;
  // Two stop bits are 2, because Win32 uses 1 for one and a half.
  settings->stopBits = (t.c_cflag & CSTOPB) ? 2 : 0;
  settings->hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
  return true;
}

}  // namespace plat
