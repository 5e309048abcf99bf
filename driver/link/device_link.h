// What the device code shared by both builds (scan control, single-point I/O, counter reset,
// the sample-rate exports) needs from this process's link to the instrument. The serial build answers with its
// COM port's command exchange, the TCP build with its socket's; each build defines the hooks
// below once in its own folder.
#pragma once

#include <cstdint>
#include <string_view>

#include "driver/core/build_variant.h"
#include "driver/link/sample_rate.h"

namespace kx::link {

// Exchange results: 0 success, 1 failure.
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;

// The retry rule of a letter-and-argument command on either link: letter and argument failures
// share one counter; the letter gives up when it reaches 5, the argument when it reaches 10.
inline constexpr int kLetterAttempts = 5;
inline constexpr int kArgumentAttempts = 10;

// A reply is read until its bytes are in or this many reads in a row, 10 ms apart, brought
// nothing (both links; the TCP build's echo wait is for the echo of a verified string only).
inline constexpr int kReadTries = 20;

// The serial stop exchange looks for the instrument's reply in at most this many received bytes
// (the size of a receive ring): an instrument that keeps streaming and never answers the stop does
// not hold the caller, and the ring mutex it holds, for ever. (Ahead of the reply a serial line
// holds at most its port queue; a TCP connection can hold far more, and its exchange is bounded
// by time instead.)
inline constexpr uint32_t kStopReplyBytes = 32768;

class DeviceLink {
 public:
  virtual ~DeviceLink() = default;
  // Letter and first character as one command, each further character echoed (serial), or
  // the text sent at once and its echo verified (TCP).
  virtual int sendString(std::string_view text) = 0;
  // Letter and argument with the retry rules of modes 0-2; mode 3 the 'T0' stop exchange.
  virtual int sendCommand(uint8_t letter, uint8_t argument, int mode) = 0;
  // n hex digits of a reply, turned into their nibble values in place.
  virtual int readHex(uint8_t* digits, uint32_t n) = 0;
  // n bytes of a reply as they come.
  virtual int readBytes(uint8_t* bytes, uint32_t n) = 0;
  // Writes the bytes as they are (logged in the send log); true when all were written.
  virtual bool writeLogged(const uint8_t* bytes, uint32_t n) = 0;
};

// This build's link of this process, and whether this process holds it (its port or socket
// is open).
DeviceLink& ThisLink();
bool LinkOpen();

// The build's stop and start sequences over its link: 0 / 1, the start -1 when the stop before
// it failed.
int StopScanOnLink(drv::SharedDriverBlock& b);
int StartScanOnLink(drv::SharedDriverBlock& b, uint8_t startChar);
// Hands the link to the scan helper before it is woken for a scan (TCP: the socket; the serial
// helper took its copy of the port when it started).
void HandLinkToScanHelper(drv::SharedDriverBlock& b);

// The instance was opened passively: the serial acquisition server owns the instrument (serial
// build); the TCP build has no passive open.
bool PassiveOpen(const drv::SharedDriverBlock& b);

// The rate state of this process and the block (the family's clock and limits fixed at open, the
// block's divisors), and its storing back.
RateState LoadRateState(const drv::SharedDriverBlock& b);
void StoreRateState(drv::SharedDriverBlock& b, const RateState& s);

// The block's family as the rate code sees it.
RateFamily RateFamilyOf(const drv::SharedDriverBlock& b);

// What every close of an open device clears: the notification fields, both sample buffers and
// the open mark.
void ReleaseDeviceState(drv::SharedDriverBlock& b);

// The block's rate fields of both layouts, into and out of a rate state (used by the two hooks
// above).
void LoadBlockRates(const drv::SharedDriverBlock& b, RateState& s);
void StoreBlockRates(drv::SharedDriverBlock& b, const RateState& s);

}  // namespace kx::link
