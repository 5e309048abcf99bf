// The instrument reads and commands both builds make in the same way over their link: the
// version and board-id reads, the identification with its resolution rule and device-unlock
// answer, the calibration reads of the T0 and 91x families, and their scan-list commands. Kept inline because the serial acquisition server compiles the serial sequences
// without the driver library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/core/build_variant.h"
#include "driver/link/device_link.h"
#include "driver/link/hex_digits.h"
#include "driver/link/family_flags.h"

namespace kx::link {

inline std::string HexText(uint32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return buffer;
}

// List length bounded by the channel list.
inline uint32_t ScanListLength(const drv::SharedDriverBlock& b) {
  if (b.listLength < 0) return 0;
  return static_cast<uint32_t>(b.listLength) > drv::kChannelListWords ? drv::kChannelListWords
                                                                      : static_cast<uint32_t>(b.listLength);
}

inline int HexReply(DeviceLink& x, uint8_t letter, uint8_t argument, uint8_t* digits, uint32_t n) {
  if (x.sendCommand(letter, argument, 1) != kOk) return kFailed;
  return x.readHex(digits, n);
}

// "E" address and "Y" count; the low byte (last two digits) of each 3-digit word is kept. The
// first digit of a word is not used, so only the two kept digits must be hex digits.
inline int ReadWords(DeviceLink& x, drv::SharedDriverBlock& b, const char* address, const char* count, uint32_t words,
                     uint8_t* into) {
  if (words * 3 > sizeof b.receiveScratch) return kFailed;
  if (x.sendString(std::string("E") + address) != kOk) return kFailed;
  if (x.sendString(std::string("Y") + count) != kOk) return kFailed;
  const uint8_t* digits = b.receiveScratch;
  if (x.readBytes(b.receiveScratch, words * 3) != kOk) return kFailed;
  for (uint32_t i = 0; i < words; ++i) {
    const uint8_t high = digits[3 * i + 1];
    const uint8_t low = digits[3 * i + 2];
    if (!isHexDigit(high) || !isHexDigit(low)) return kFailed;
    into[i] = static_cast<uint8_t>((hexDigitToNibble(high) << 4) | hexDigitToNibble(low));
  }
  return kOk;
}

// "A2" firmware revision (2 digits, 4 for 91x) and "A1" board id; a 91x board whose id ends in
// '9' has no extended calibration. The board id's low nibbles go into dataMode bits 16-31
// (character 4 lowest).
inline int ReadVersions(DeviceLink& x, drv::SharedDriverBlock& b) {
  uint8_t digits[4] = {0, 0, 0, 0};
  if (HexReply(x, 'A', '2', digits, family::Has(b, family::k91x) ? 4 : 2) != kOk) return kFailed;
  std::memcpy(b.firmwareVersion, digits, 4);
  if (x.sendCommand('A', '1', 1) != kOk) return kFailed;
  uint8_t id[4];
  if (x.readBytes(id, 4) != kOk) return kFailed;
  std::memcpy(b.boardId, id, 4);
  if (family::Has(b, family::k91x) && b.boardId[3] == '9') {
    family::Set(b, family::kExtendedCalibration, false);
  }
  for (int i = 0; i < 4; ++i) b.dataMode |= uint32_t(static_cast<uint8_t>(b.boardId[3 - i]) & 0x0F) << (16 + 4 * i);
  return kOk;
}

// The eight hex digits of the device-unlock answer: identification bytes 1-4 (big-endian)
// exclusive-or the block's unlock constant (little-endian), most significant digit first.
inline void UnlockAnswerDigits(const drv::SharedDriverBlock& b, char digits[8]) {
  const uint8_t* id = family::IdentificationBytes(b);
  uint32_t value = (uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3];
  uint32_t constant = 0;
  std::memcpy(&constant, b.unlockConstant, 4);
  std::string text = HexText(value ^ constant, 8);
  std::memcpy(digits, text.data(), 8);
}

// "NZ" and ten digits packed into five identification bytes. Base families other than T0 and
// 91x start at resolution mask 0x80; a tenth digit '3', or nine zeros, chooses the mask ('0'
// 0xF0, '1' or '3' 0xF8, '2' 0xF8 and the T0 family). An instrument left at 0x80 (8-bit data)
// gets the device-unlock answer as eight 'E' + digit commands. 91x skips both rules.
inline int Identify(DeviceLink& x, drv::SharedDriverBlock& b) {
  if (x.sendCommand('N', 'Z', 0) != kOk) return kFailed;
  uint8_t* d = family::IdentificationDigits(b);
  if (x.readHex(d, 10) != kOk) return kFailed;
  for (int i = 0; i < 5; ++i) {
    family::IdentificationBytes(b)[i] = static_cast<uint8_t>((d[2 * i] << 4) | d[2 * i + 1]);
  }
  if (family::Has(b, family::k91x)) return kOk;
  if (!family::Has(b, family::kT0)) b.ResolutionMask = 0x80;
  bool nineZeros = true;
  for (int i = 0; i < 9; ++i) nineZeros = nineZeros && d[i] == 0;
  if (d[9] == 3 || nineZeros) {
    switch (d[9]) {
      case 0: b.ResolutionMask = 0xF0; break;
      case 1:
      case 3: b.ResolutionMask = 0xF8; break;
      case 2:
        b.ResolutionMask = 0xF8;
        family::Set(b, family::kT0, true);
        break;
      default: break;
    }
  }
  if (b.ResolutionMask != 0x80) return kOk;
  char answer[8];
  UnlockAnswerDigits(b, answer);
  for (char digit : answer)
    if (x.sendCommand('E', static_cast<uint8_t>(digit), 1) != kOk) return kFailed;
  return kOk;
}

// The calibration reads of the T0 and 91x families into calibrationBuffer: T0 164 bytes and
// extended calibration 20 bytes from two "E"/"Y" reads each, other 91x 12 bytes from one; other
// families read nothing here. kFailed when a read failed.
inline int ReadListFamilyCalibration(DeviceLink& x, drv::SharedDriverBlock& b) {
  using family::Has;
  if (Has(b, family::kT0)) {
    if (ReadWords(x, b, "001A", "0004", 4, b.calibrationBuffer) != kOk) return kFailed;
    return ReadWords(x, b, "005E", "00A0", 160, b.calibrationBuffer + 4);
  }
  if (Has(b, family::kExtendedCalibration)) {
    if (ReadWords(x, b, "0610", "0004", 4, b.calibrationBuffer) != kOk) return kFailed;
    return ReadWords(x, b, "0728", "0010", 16, b.calibrationBuffer + 4);
  }
  if (Has(b, family::k91x)) return ReadWords(x, b, "06A0", "000C", 12, b.calibrationBuffer);
  return kOk;
}

// The scan-list commands of the T0 and 91x families: the divisor ("M", or "X" and "M" for 91x
// firmware above 0x100), "L00" with four hex digits per channel word, "C" with the count.
inline std::vector<std::string> ScanListCommands(const drv::SharedDriverBlock& b) {
  using family::Has;
  std::vector<std::string> commands;
  const uint32_t n = ScanListLength(b);
  const uint32_t d = b.burstDivisor < 1 ? 1u : static_cast<uint32_t>(b.burstDivisor);
  if (Has(b, family::k91x)) {
    uint32_t revision = 0;
    std::memcpy(&revision, b.firmwareVersion, 4);
    const uint32_t perList = ((d - 1) * n) & 0xFFFF;
    const bool idBit = family::IdentificationBytes(b)[4] & 1;
    if (revision > 0x100 && idBit && !Has(b, family::kExtendedCalibration))
      commands = {"X00", "M" + HexText(perList, 4)};
    else if (revision > 0x100)
      commands = {"X" + HexText((d - 1) & 0xFF, 2), "M0000"};
    else
      commands = {"M" + HexText(perList, 4)};
  } else {
    commands = {"M" + HexText(d & 0xFFFF, 4)};
  }
  std::string list = "L00";
  for (uint32_t i = 0; i < n; ++i) list += HexText(b.channelList[i], 4);
  commands.push_back(list);
  commands.push_back("C" + HexText(n & 0xFF, 2));
  return commands;
}

// Sends the scan-list commands as strings. 0 / 1.
inline int DownloadScanList(DeviceLink& x, const drv::SharedDriverBlock& b) {
  for (const auto& command : ScanListCommands(b))
    if (x.sendString(command) != kOk) return kFailed;
  return kOk;
}

}  // namespace kx::link
