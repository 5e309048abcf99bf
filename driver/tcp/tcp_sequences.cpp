// Stop, start, scan list, versions, identification and calibration over the TCP link.
#include "driver/tcp/tcp_sequences.h"

#include <cstdio>
#include <cstring>

#include "driver/serial/serial_family.h"
#include "driver/tcp/tcp_link.h"
#include "platform/ticks.h"

namespace kx::tcp {
namespace {

using serial::Has;
using serial::Set;

constexpr uint8_t kNul = 0;

std::string Hex(uint32_t value, int width) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%0*X", width, value);
  return buffer;
}

uint32_t ListLength(const drv::SharedDriverBlock& b) {
  if (b.listLength < 0) return 0;
  return b.listLength > drv::kChannelListWords ? drv::kChannelListWords : static_cast<uint32_t>(b.listLength);
}

int SendNul(drv::SharedDriverBlock& b) { return SendWithReconnect(b, &kNul, 1) == 1 ? kOk : kFailed; }

int HexReply(drv::SharedDriverBlock& b, uint8_t letter, uint8_t argument, uint8_t* digits, uint32_t n) {
  if (cmd469(b, letter, argument, 1) != kOk) return kFailed;
  return ReadDeviceHex(b, digits, n);
}

// "E" address and "Y" count; the low byte of each 3-digit word is kept.
int ReadWords(drv::SharedDriverBlock& b, const char* address, const char* count, uint32_t words, uint8_t* into) {
  if (words * 3 > sizeof b.receiveScratch) return kFailed;
  if (SendAndVerify(b, std::string("E") + address) != kOk) return kFailed;
  if (SendAndVerify(b, std::string("Y") + count) != kOk) return kFailed;
  uint8_t* digits = b.receiveScratch;
  if (ReadDeviceHex(b, digits, words * 3) != kOk) return kFailed;
  for (uint32_t i = 0; i < words; ++i) into[i] = static_cast<uint8_t>((digits[3 * i + 1] << 4) | digits[3 * i + 2]);
  return kOk;
}

int ReadVersions(drv::SharedDriverBlock& b) {
  uint8_t digits[4] = {0, 0, 0, 0};
  if (HexReply(b, 'A', '2', digits, Has(b, serial::k91x) ? 4 : 2) != kOk) return kFailed;
  std::memcpy(b.firmwareVersion, digits, 4);
  if (cmd469(b, 'A', '1', 1) != kOk) return kFailed;
  uint8_t id[4];
  if (ReadDeviceBytes(b, id, 4, b.echoWait) != kOk) return kFailed;
  std::memcpy(b.boardId, id, 4);
  if (Has(b, serial::k91x) && b.boardId[3] == '9') Set(b, serial::kExtendedCalibration, false);
  for (int i = 0; i < 4; ++i) b.dataMode |= uint32_t(b.boardId[3 - i] & 0x0F) << (16 + 4 * i);
  return kOk;
}

int Identify(drv::SharedDriverBlock& b) {
  if (cmd469(b, 'N', 'Z', 0) != kOk) return kFailed;
  uint8_t* d = serial::IdentificationDigits(b);
  if (ReadDeviceHex(b, d, 10) != kOk) return kFailed;
  for (int i = 0; i < 5; ++i) serial::IdentificationBytes(b)[i] = static_cast<uint8_t>((d[2 * i] << 4) | d[2 * i + 1]);
  if (Has(b, serial::k91x)) return kOk;
  bool nineZeros = true;
  for (int i = 0; i < 9; ++i) nineZeros = nineZeros && d[i] == 0;
  if (d[9] == 3 || nineZeros) {
    if (d[9] == 0) b.ResolutionMask = 0xF0;
    if (d[9] == 1 || d[9] == 2 || d[9] == 3) b.ResolutionMask = 0xF8;
  }
  return kOk;
}

int ReadCalibration(drv::SharedDriverBlock& b) {
  if (Has(b, serial::kT0) && !Has(b, serial::k91x)) {
    if (ReadWords(b, "001A", "0004", 4, b.calibrationBuffer) != kOk) return kFailed;
    return ReadWords(b, "005E", "00A0", 160, b.calibrationBuffer + 4);
  }
  if (Has(b, serial::kExtendedCalibration)) {
    if (ReadWords(b, "0610", "0004", 4, b.calibrationBuffer) != kOk) return kFailed;
    return ReadWords(b, "0728", "0010", 16, b.calibrationBuffer + 4);
  }
  return ReadWords(b, "06A0", "000C", 12, b.calibrationBuffer);
}

}  // namespace

void SetFamilyFromInstance(drv::SharedDriverBlock& b, const char instanceCode[4]) {
  for (auto& flag : b.deviceFamily) flag = 0;
  Set(b, serial::kBase, true);
  const char digit = instanceCode[1];
  if (digit > '3') {
    Set(b, serial::k91x, true);
    const bool extended = digit >= '7';
    Set(b, serial::kExtendedCalibration, extended);
    b.codeLetter = extended ? 'I' : 'G';
  } else {
    Set(b, serial::kT0, true);
    b.codeLetter = ':';
  }
  b.secondLetter = 'Z';
}

int StopSequence(drv::SharedDriverBlock& b) {
  SendNul(b);
  if (serial::StopsWithT0(b)) return cmd469(b, 'T', '0', 3);
  plat::Sleep(100);
  return cmd469(b, 'S', '0', 0);
}

std::vector<std::string> ScanListCommands(const drv::SharedDriverBlock& b) {
  std::vector<std::string> commands;
  const uint32_t n = ListLength(b);
  const uint32_t d = b.burstDivisor < 1 ? 1u : static_cast<uint32_t>(b.burstDivisor);
  if (Has(b, serial::k91x)) {
    uint32_t revision = 0;
    std::memcpy(&revision, b.firmwareVersion, 4);
    const uint32_t perList = ((d - 1) * n) & 0xFFFF;
    const bool idBit = serial::IdentificationBytes(b)[4] & 1;
    if (revision > 0x100 && idBit && !Has(b, serial::kExtendedCalibration)) {
      commands = {"X00", "M" + Hex(perList, 4)};
    } else if (revision > 0x100) {
      commands = {"X" + Hex((d - 1) & 0xFF, 2), "M0000"};
    } else {
      commands = {"M" + Hex(perList, 4)};
    }
  } else {
    commands = {"M" + Hex(d & 0xFFFF, 4)};
  }
  std::string list = "L00";
  for (uint32_t i = 0; i < n; ++i) list += Hex(b.channelList[i], 4);
  commands.push_back(list);
  commands.push_back("C" + Hex(n & 0xFF, 2));
  return commands;
}

int ScanListDownload(drv::SharedDriverBlock& b) {
  for (const auto& command : ScanListCommands(b))
    if (SendAndVerify(b, command) != kOk) return kFailed;
  return kOk;
}

int sukx469(drv::SharedDriverBlock& b, uint8_t startChar) {
  if (StopSequence(b) != kOk) return -1;
  SendNul(b);
  plat::Sleep(100);
  if (ScanListDownload(b) != kOk) return kFailed;
  const char start[2] = {'S', static_cast<char>(startChar)};
  if (SendAndVerify(b, std::string_view(start, 2)) != kOk) return kFailed;
  b.beginTickCount = plat::GetTickCount();
  b.inputScanActive = 1;
  return kOk;
}

int32_t IdentifyAndCalibrate(drv::SharedDriverBlock& b) {
  if (StopSequence(b) != kOk) return 3;
  if (ReadVersions(b) != kOk) return 2;
  if (SendAndVerify(b, "C01") != kOk) return 2;
  SendNul(b);
  plat::Sleep(100);
  if (Identify(b) != kOk) return 2;
  if (ReadCalibration(b) != kOk) return 5;
  return 0;
}

}  // namespace kx::tcp
