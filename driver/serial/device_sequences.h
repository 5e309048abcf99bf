// Command sequences of a serial instrument built on the exchange: stop and start of a scan, the
// scan-list download, identification with its resolution rule, the version and calibration
// reads of kx_open. Each works on the instance's shared block. The reads the TCP build makes in
// the same way are those of driver/link/device_reads.h.
#pragma once

#include <cstdint>
#include <functional>

#include "driver/core/build_variant.h"
#include "driver/link/device_reads.h"
#include "driver/serial/command_exchange.h"

namespace kx::serial {

// 0 success, 1 failure. An instrument left streaming (by a session that ended without stopping
// it) is brought to a stop: see StopUntilQuiet.
int StopScanSequence(CommandExchange& x, drv::SharedDriverBlock& b);

// Runs a stop until the instrument has taken it. A stop that failed, or whose reply came among
// other bytes (a stream still flowing; its reply may even have been read out of that stream),
// is followed by draining the line until it is quiet, and by another stop while bytes keep
// coming: at most kStopAttempts stops. 0 success, 1 failure.
inline constexpr int kStopAttempts = 3;
int StopUntilQuiet(CommandExchange& x, const std::function<int()>& stop);

// Purges the receive queue and listens for one read time-out of the link (200 ms): true when
// nothing arrived (or the port failed: nothing will arrive).
bool LineQuiet(CommandExchange& x);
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
