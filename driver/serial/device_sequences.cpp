// Stop, start, scan-list, identification, version and calibration sequences.
#include "driver/serial/device_sequences.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/serial/serial_family.h"

namespace kx::serial {
namespace {

constexpr uint8_t kNul = 0;

std::string hex(uint32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return buffer;
}

uint32_t listLength(const drv::SharedDriverBlock& b) {
  int32_t n = b.listLength;
  if (n < 0) return 0;
  return static_cast<uint32_t>(n) > drv::kChannelListWords ? drv::kChannelListWords : static_cast<uint32_t>(n);
}

int sendString(CommandExchange& x, const std::string& text) { return x.sendDeviceString(text); }

// Reads "E" address / "Y" count pairs and keeps the low byte of each 3-digit word.
int readWords(CommandExchange& x, drv::SharedDriverBlock& b, const char* address, const char* count, uint32_t words,
              uint8_t* into) {
  if (sendString(x, std::string("E") + address) != kExchangeOk) return kExchangeFailed;
  if (sendString(x, std::string("Y") + count) != kExchangeOk) return kExchangeFailed;
  uint8_t* digits = b.receiveScratch;
  if (words * 3 > sizeof b.receiveScratch) return kExchangeFailed;
  if (x.readDeviceHex(digits, words * 3) != kExchangeOk) return kExchangeFailed;
  for (uint32_t i = 0; i < words; ++i) into[i] = static_cast<uint8_t>((digits[3 * i + 1] << 4) | digits[3 * i + 2]);
  return kExchangeOk;
}

int readHexReply(CommandExchange& x, uint8_t letter, uint8_t argument, uint8_t* digits, uint32_t n) {
  if (x.sendDeviceCommand(letter, argument, 1) != kExchangeOk) return kExchangeFailed;
  return x.readDeviceHex(digits, n);
}

// "A8": calibration mode byte; a value with bit 7 set, or a failed read, becomes 'A'.
int readModeByte(CommandExchange& x, drv::SharedDriverBlock& b) {
  uint8_t d[2];
  if (readHexReply(x, 'A', '8', d, 2) != kExchangeOk) {
    b.calibrationModeByte = 'A';
    return kExchangeFailed;
  }
  uint8_t value = static_cast<uint8_t>((d[0] << 4) | d[1]);
  b.calibrationModeByte = (value & 0x80) ? 'A' : value;
  return kExchangeOk;
}

// Channel word as the text family's "chn" line carries it.
uint32_t textChannelWord(uint16_t w) {
  switch (w & 0xF) {
    case 8: return 8;
    case 9: return (w & 0xF00) | 9;
    case 10: return 10;
    default: return w;
  }
}

}  // namespace

void ConfigureExchange(CommandExchange& x, const drv::SharedDriverBlock& b) {
  x.options().t0Family = Has(b, kT0);
}

int StopScanSequence(CommandExchange& x, drv::SharedDriverBlock& b) {
  ConfigureExchange(x, b);
  x.writeLogged(kNul);
  if (StopsWithT0(b)) {
    x.io().purgeReceive();
    return x.sendDeviceCommand('T', '0', 3);
  }
  if (Has(b, kText))
    x.io().purgeReceive();
  else
    x.io().sleep(100);
  return x.sendDeviceCommand('S', '0', 0);
}

int ScanListDownload(CommandExchange& x, drv::SharedDriverBlock& b) {
  const uint32_t n = listLength(b);
  const uint32_t d = b.burstDivisor < 1 ? 1u : static_cast<uint32_t>(b.burstDivisor);
  if (Has(b, kText)) {
    char line[48];
    std::snprintf(line, sizeof line, "sr %u\r", d);
    if (x.sendTextCommand(line) != kExchangeOk) return kExchangeFailed;
    for (uint32_t i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "chn %u %u\r", i, textChannelWord(b.channelList[i]));
      if (x.sendTextCommand(line) != kExchangeOk) return kExchangeFailed;
    }
    return kExchangeOk;
  }
  if (Has(b, k91x)) {
    uint32_t revision = 0;
    std::memcpy(&revision, b.firmwareVersion, 4);
    const uint32_t perList = ((d - 1) * n) & 0xFFFF;
    if (revision > 0x100) {
      bool idBit = IdentificationBytes(b)[4] & 1;
      if (idBit && !Has(b, kExtendedCalibration)) {
        if (sendString(x, "X00") != kExchangeOk || sendString(x, "M" + hex(perList, 4)) != kExchangeOk) return kExchangeFailed;
      } else {
        if (sendString(x, "X" + hex((d - 1) & 0xFF, 2)) != kExchangeOk || sendString(x, "M0000") != kExchangeOk)
          return kExchangeFailed;
      }
    } else if (sendString(x, "M" + hex(perList, 4)) != kExchangeOk) {
      return kExchangeFailed;
    }
  } else if (sendString(x, "M" + hex(d & 0xFFFF, 4)) != kExchangeOk) {
    return kExchangeFailed;
  }
  std::string list = "L00";
  for (uint32_t i = 0; i < n; ++i) list += hex(b.channelList[i], 4);
  if (sendString(x, list) != kExchangeOk) return kExchangeFailed;
  return sendString(x, "C" + hex(n & 0xFF, 2));
}

void UnlockAnswerDigits(const drv::SharedDriverBlock& b, char digits[8]) {
  const uint8_t* id = IdentificationBytes(b);
  uint32_t value = (uint32_t{id[0]} << 24) | (uint32_t{id[1]} << 16) | (uint32_t{id[2]} << 8) | id[3];
  uint32_t constant = 0;
  std::memcpy(&constant, b.unlockConstant, 4);
  std::string text = hex(value ^ constant, 8);
  std::memcpy(digits, text.data(), 8);
}

int Identify(CommandExchange& x, drv::SharedDriverBlock& b) {
  ConfigureExchange(x, b);
  if (x.sendDeviceCommand('N', 'Z', 0) != kExchangeOk) return kExchangeFailed;
  uint8_t* d = IdentificationDigits(b);
  if (x.readDeviceHex(d, 10) != kExchangeOk) return kExchangeFailed;
  for (int i = 0; i < 5; ++i) IdentificationBytes(b)[i] = static_cast<uint8_t>((d[2 * i] << 4) | d[2 * i + 1]);
  if (Has(b, k91x)) return kExchangeOk;
  if (!Has(b, kT0)) b.ResolutionMask = 0x80;
  bool nineZeros = true;
  for (int i = 0; i < 9; ++i) nineZeros = nineZeros && d[i] == 0;
  if (d[9] == 3 || nineZeros) {
    switch (d[9]) {
      case 0: b.ResolutionMask = 0xF0; break;
      case 1:
      case 3: b.ResolutionMask = 0xF8; break;
      case 2:
        b.ResolutionMask = 0xF8;
        Set(b, kT0, true);
        break;
      default: break;
    }
  }
  if (b.ResolutionMask != 0x80) return kExchangeOk;
  char answer[8];
  UnlockAnswerDigits(b, answer);
  for (char digit : answer)
    if (x.sendDeviceCommand('E', static_cast<uint8_t>(digit), 1) != kExchangeOk) return kExchangeFailed;
  return kExchangeOk;
}

int ReadVersions(CommandExchange& x, drv::SharedDriverBlock& b) {
  uint8_t digits[4] = {0, 0, 0, 0};
  uint32_t n = Has(b, k91x) ? 4 : 2;
  if (readHexReply(x, 'A', '2', digits, n) != kExchangeOk) return kExchangeFailed;
  std::memcpy(b.firmwareVersion, digits, 4);
  if (x.sendDeviceCommand('A', '1', 1) != kExchangeOk) return kExchangeFailed;
  uint8_t id[4];
  if (x.readDeviceBytes(id, 4) != kExchangeOk) return kExchangeFailed;
  std::memcpy(b.boardId, id, 4);
  if (Has(b, k91x) && b.boardId[3] == '9') Set(b, kExtendedCalibration, false);
  return kExchangeOk;
}

int ReadCalibration(CommandExchange& x, drv::SharedDriverBlock& b) {
  if (Has(b, kText)) {
    uint8_t d[8];
    if (readHexReply(x, 'A', '7', d, 8) != kExchangeOk) return kExchangeFailed;
    for (int i = 0; i < 4; ++i) b.calibrationBuffer[i] = static_cast<uint8_t>((d[6 - 2 * i] << 4) | d[7 - 2 * i]);
    return readModeByte(x, b);
  }
  int result = kExchangeOk;
  if (Has(b, kT0)) {
    if (readWords(x, b, "001A", "0004", 4, b.calibrationBuffer) != kExchangeOk ||
        readWords(x, b, "005E", "00A0", 160, b.calibrationBuffer + 4) != kExchangeOk)
      return kExchangeFailed;
  } else if (Has(b, kExtendedCalibration)) {
    if (readWords(x, b, "0610", "0004", 4, b.calibrationBuffer) != kExchangeOk ||
        readWords(x, b, "0728", "0010", 16, b.calibrationBuffer + 4) != kExchangeOk)
      return kExchangeFailed;
  } else if (Has(b, k91x)) {
    if (readWords(x, b, "06A0", "000C", 12, b.calibrationBuffer) != kExchangeOk) return kExchangeFailed;
  }
  if (b.codeLetter == '-') readModeByte(x, b);  // not required: a failure stores 'A'
  return result;
}

int StartScanSequence(CommandExchange& x, drv::SharedDriverBlock& b, uint8_t startChar) {
  if (StopScanSequence(x, b) != kExchangeOk) return -1;
  x.writeLogged(kNul);
  x.io().sleep(100);
  const uint32_t n = listLength(b);
  int g = 0;
  for (uint32_t i = 0; i < n; ++i) g |= 1 << (b.channelList[i] & 3);
  if (Has(b, kBase)) {
    if (Identify(x, b) != kExchangeOk) return kExchangeFailed;
    ConfigureExchange(x, b);  // identification may have moved the instance into the T0 family
    if (ListFamily(b)) {
      if (ScanListDownload(x, b) != kExchangeOk) return kExchangeFailed;
    } else if (x.sendDeviceCommand('C', static_cast<uint8_t>('0' + g), 1) != kExchangeOk) {
      return kExchangeFailed;
    }
  } else if (x.sendDeviceCommand('C', static_cast<uint8_t>('0' + g - 1), 0) != kExchangeOk) {
    return kExchangeFailed;
  }
  if (!ListFamily(b) && x.sendDeviceCommand('D', '1', 1) != kExchangeOk) return kExchangeFailed;
  if (Has(b, kGainGroups)) {
    auto gain = [&](uint32_t entry) { return static_cast<uint8_t>('0' + ((b.channelList[entry % drv::kChannelListWords] >> 4) & 3)); };
    if ((g & 1) && x.sendDeviceCommand('G', gain(0), 1) != kExchangeOk) return kExchangeFailed;
    if (g > 1 && x.sendDeviceCommand('H', gain(static_cast<uint32_t>(g - 2)), 1) != kExchangeOk) return kExchangeFailed;
  }
  if (!StopsWithT0(b)) return x.sendDeviceCommand('S', '1', Has(b, kText) ? 1 : 2);
  if (x.sendDeviceCommand('S', startChar, 2) != kExchangeOk) return kExchangeFailed;
  for (int i = 0; i < 10; ++i) {
    x.io().sleep(10);
    b.modemStatus = x.io().modemStatus();
    if (b.modemStatus & kModemDsrOn) return kExchangeOk;
  }
  return kExchangeFailed;
}

}  // namespace kx::serial
