// Command sequences of the TCP build over the TCP link: the stop and start sequences, the
// scan-list download, and the version, identification and calibration reads of kx_open. The
// Ethernet instruments are of the T0 and 91x families.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"

namespace kx::tcp {

// Family of an instance from the second digit of its code: above '3' 91x ('G' below '7', 'I'
// with extended calibration from '7'), otherwise T0 with code ':'. Sets the flags, the code
// letter and the second letter 'Z'.
void SetFamilyFromInstance(drv::SharedDriverBlock& b, const char instanceCode[4]);

// NUL; then 'T' '0' (T0 and 91x) or, after 100 ms, 'S' '0'. 0 / 1.
int StopSequence(drv::SharedDriverBlock& b);
int ScanListDownload(drv::SharedDriverBlock& b);
// sukx469: 0 started, 1 failure, -1 the stop before it failed.
int sukx469(drv::SharedDriverBlock& b, uint8_t startChar);
// The reads of kx_open after the connection: 0, or the driver error code (2, 3 or 5).
int32_t IdentifyAndCalibrate(drv::SharedDriverBlock& b);

}  // namespace kx::tcp
