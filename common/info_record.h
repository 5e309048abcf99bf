// The 102-byte record that kx_info fills: versions, board text, identification and buffer data.
// Bytes not listed are left as the caller had them.
//
//   off  size type     field                  content
//   0    2    i16      comPort                COM port (passive open: port number; TCP: 0)
//   2    2    u16      capabilityLow          low byte of boardCapabilities (input capability)
//   4    2    u16      capabilityHigh         high byte of boardCapabilities
//   10   4    u32      inputBufferAddress     input buffer of the creating process (0 passive)
//   14   2    u16      bufferSize             kx_buffer_size ()
//   22   20   char     tsrVersion             "TSR VERSION  x.xx  "
//   42   20   char     dspVersion             "DSP PM x VER x.xx  ", firmware revision over x.xx
//   62   20   char     sdkVersion             "SDK VERSION  3.64  "
//   82   4    u8[4]    identification         identification bytes 4, 3, 2, 1
//   86   4    u32      calibrationOrId        first four calibration bytes, or the same id bytes
//   90   10   char     boardText              "KX - " and four characters
//   100  1    u8       gainGroupFlag          1 gain groups; 91x: !(id byte 5 bit 0); text, T0:
//                                             0; other families and passive opens: the
//                                             caller's byte (the gain groups' 1 excepted)
//   101  1    u8       calibrationModeByte
//
// Worked example: a passive open of COM3 with capabilities 0x0909 begins
//   03 00 09 00 09 00 .. .. .. .. 00 00 00 00
// and its board text for code '-' is 4B 58 20 2D 20 30 34 30 37 00 ("KX - 0407").
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

struct __attribute__((packed)) KxInfoRecord {
  std::int16_t comPort;
  std::uint16_t capabilityLow;
  std::uint16_t capabilityHigh;
  std::uint8_t untouched6[4];
  std::uint32_t inputBufferAddress;
  std::uint16_t bufferSize;
  std::uint8_t untouched16[6];
  char tsrVersion[20];
  char dspVersion[20];
  char sdkVersion[20];
  std::uint8_t identification[4];
  std::uint32_t calibrationOrId;
  char boardText[10];
  std::uint8_t gainGroupFlag;
  std::uint8_t calibrationModeByte;
};

inline constexpr std::size_t KX_INFO_RECORD_BYTES = 102;
static_assert(sizeof(KxInfoRecord) == KX_INFO_RECORD_BYTES);
static_assert(offsetof(KxInfoRecord, comPort) == 0);
static_assert(offsetof(KxInfoRecord, capabilityLow) == 2);
static_assert(offsetof(KxInfoRecord, capabilityHigh) == 4);
static_assert(offsetof(KxInfoRecord, inputBufferAddress) == 10);
static_assert(offsetof(KxInfoRecord, bufferSize) == 14);
static_assert(offsetof(KxInfoRecord, tsrVersion) == 22);
static_assert(offsetof(KxInfoRecord, dspVersion) == 42);
static_assert(offsetof(KxInfoRecord, sdkVersion) == 62);
static_assert(offsetof(KxInfoRecord, identification) == 82);
static_assert(offsetof(KxInfoRecord, calibrationOrId) == 86);
static_assert(offsetof(KxInfoRecord, boardText) == 90);
static_assert(offsetof(KxInfoRecord, gainGroupFlag) == 100);
static_assert(offsetof(KxInfoRecord, calibrationModeByte) == 101);

// Text templates; the driver writes the version digits over "x.xx" (and "x" of the DSP text).
inline constexpr char kTsrVersionTemplate[20] = "TSR VERSION  x.xx  ";
inline constexpr char kDspVersionTemplate[20] = "DSP PM x VER x.xx  ";
inline constexpr char kSdkVersionTemplate[20] = "SDK VERSION  x.xx  ";
inline constexpr char kBoardTextPrefix[] = "KX - ";
inline constexpr std::uint32_t kSdkVersion = 0x364;  // reported as 3.64
// Positions of the version digits inside each version text ("x.xx" at 13-16: digits 13, 15, 16),
// so record bytes 55, 57, 58 (firmware) and 75, 77, 78 (SDK).
inline constexpr std::size_t kVersionDigitPositions[3] = {13, 15, 16};

}  // namespace kx
