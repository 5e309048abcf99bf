// Values of the control block's commandByte (offset 138): the mailbox through which the
// acquisition program hands requests to the serial acquisition server. The byte is written, then
// KXCommSem2 is awaited and KXCommSem1 released; the server answers by clearing or keeping the
// bits and sets bit 7 when the request failed.
//
//   value                               request
//   0x80 | start bits (bits 0-1 kept)   start the scan sequence ('Z'-code devices)
//   (byte & ~0x0C) | 0xB0               release the disk buffer, wait for the next request
//   byte | 0xBC                         quit: stop the scan, close the port, end
//   (byte & 0x8F) | remote | 0x8C       stop the scan (working letter 'Z')
//   0x18, 0x19                          stop, start (device codes 'F' and 'd')
//   0x10 ('F'), 0x18 ('d')              before a new channel list
//   2                                   release ('F' and 'd')
//   1                                   acknowledge a failed identification
//   -divisor (two's complement)         new burst divisor ('F')
//   0x1F                                write the control block's deviceByte to the instrument
//                                       as it is (stream families): a channel code of the 'F'
//                                       list may be 0, 1 or 2, which as a request mean nothing,
//                                       quit and release
// At set-up, before the server runs, the byte holds the COM port number minus 1.
#pragma once

#include <cstdint>

namespace kx::CommandByte {

inline constexpr std::uint8_t FAILED = 0x80;  // read back: the server failed the request

// Start bits of a start command.
inline constexpr std::uint8_t START = 0x80;
inline constexpr std::uint8_t START_KEEP_MASK = 0x03;       // bits 0-1 kept
inline constexpr std::uint8_t START_CHANNEL1 = 0x04;        // channel 1 enabled
inline constexpr std::uint8_t START_TWO_CHANNELS = 0x08;    // exactly 2 channels enabled
inline constexpr std::uint8_t START_DIGITAL_OUTPUT = 0x40;  // digital output / remote mode on

inline constexpr std::uint8_t RELEASE_CLEAR = 0x0C;
inline constexpr std::uint8_t RELEASE_SET = 0xB0;
inline constexpr std::uint8_t QUIT = 0xBC;
inline constexpr std::uint8_t STOP_KEEP_MASK = 0x8F;
inline constexpr std::uint8_t STOP_SET = 0x8C;
inline constexpr std::uint8_t STOP_REMOTE = 0x40;

inline constexpr std::uint8_t STOP_FD = 0x18;   // device codes 'F' and 'd'
inline constexpr std::uint8_t START_FD = 0x19;
inline constexpr std::uint8_t CHANNEL_LIST_F = 0x10;
inline constexpr std::uint8_t CHANNEL_LIST_D = 0x18;
inline constexpr std::uint8_t RELEASE_FD = 2;
inline constexpr std::uint8_t ACKNOWLEDGE_FAILURE = 1;
inline constexpr std::uint8_t DEVICE_BYTE = 0x1F;

// Start command: bits 2-6 rebuilt, bits 0-1 kept, bit 7 set.
constexpr std::uint8_t startCommand(std::uint8_t current, bool digitalOutput, bool twoChannels,
                                    bool channel1Enabled) {
  std::uint8_t bits = START | (current & START_KEEP_MASK);
  if (digitalOutput) bits |= START_DIGITAL_OUTPUT;
  if (twoChannels) {
    bits |= START_TWO_CHANNELS;
  } else if (channel1Enabled) {
    bits |= START_CHANNEL1;
  }
  return bits;
}
constexpr std::uint8_t releaseCommand(std::uint8_t current) {
  return static_cast<std::uint8_t>((current & ~RELEASE_CLEAR) | RELEASE_SET);
}
constexpr std::uint8_t quitCommand(std::uint8_t current) {
  return static_cast<std::uint8_t>(current | QUIT);
}
constexpr std::uint8_t stopCommand(std::uint8_t current, bool remoteMode) {
  return static_cast<std::uint8_t>((current & STOP_KEEP_MASK) | (remoteMode ? STOP_REMOTE : 0) |
                                   STOP_SET);
}
constexpr std::uint8_t burstCommand(std::uint8_t burstDivisor) {
  return static_cast<std::uint8_t>(-burstDivisor);
}
constexpr bool failed(std::uint8_t commandByte) { return (commandByte & FAILED) != 0; }

}  // namespace kx::CommandByte
