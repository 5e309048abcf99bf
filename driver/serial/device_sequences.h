// Command sequences of a serial instrument built on the exchange: stop and start of a scan, the
// scan-list download, identification with its resolution rule, the version and calibration
// reads of kx_open. Each works on the instance's shared block. The reads the TCP build makes in
// the same way are those of driver/link/device_reads.h.
#pragma once

#include <cstdint>

#include "driver/core/build_variant.h"
#include "driver/link/device_reads.h"
#include "driver/serial/command_exchange.h"

namespace kx::serial {

// 0 success, 1 failure.
int StopScanSequence(CommandExchange& x, drv::SharedDriverBlock& b);
// 0 success, 1 failure, -1 when the stop before it failed.
int StartScanSequence(CommandExchange& x, drv::SharedDriverBlock& b, uint8_t startChar);
int ScanListDownload(CommandExchange& x, drv::SharedDriverBlock& b);
// "NZ" and the resolution-mask rule (may move the instance into the T0 family), then the
// device-unlock answer for 8-bit instruments. 0 / 1.
int Identify(CommandExchange& x, drv::SharedDriverBlock& b);
// The family's calibration reads (the T0 and 91x reads of device_reads.h; the text family's
// "A7" and the mode byte "A8" of the text family and code '-'). 0, or 1 when a required read
// failed.
int ReadCalibration(CommandExchange& x, drv::SharedDriverBlock& b);
// "A2" firmware revision and "A1" board id. 0 / 1.
using link::ReadVersions;
using link::UnlockAnswerDigits;

// Sync bytes the exchange options follow from the block's family.
void ConfigureExchange(CommandExchange& x, const drv::SharedDriverBlock& b);

}  // namespace kx::serial
