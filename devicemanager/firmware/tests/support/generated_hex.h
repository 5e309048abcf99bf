// Test support: Intel HEX records with correct checksums and generated firmware files (the
// marker line, an address record, data records and the end-of-file record).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "devicemanager/firmware/firmware_file.h"

namespace kx::dm::test {

inline std::string HexRecord(int type, int address, const std::vector<int>& data) {
  std::vector<int> bytes{static_cast<int>(data.size()), address >> 8, address & 0xFF, type};
  bytes.insert(bytes.end(), data.begin(), data.end());
  int sum = 0;
  std::string text = ":";
  char hex[4];
  for (int b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    text += hex;
    sum += b;
  }
  std::snprintf(hex, sizeof hex, "%02X", (256 - sum % 256) % 256);
  return text + hex;
}

// The marker, an address record, `count` data records of 16 bytes and the end-of-file record.
inline std::vector<std::string> GeneratedHexLines(int count) {
  std::vector<std::string> lines{kFirmwareMarker, HexRecord(4, 0, {0x00, 0x00})};
  for (int i = 0; i < count; ++i) lines.push_back(HexRecord(0, i * 16, std::vector<int>(16, i)));
  lines.push_back(HexRecord(1, 0, {}));
  return lines;
}

inline std::string JoinedLines(const std::vector<std::string>& lines, const char* end = "\r\n") {
  std::string text;
  for (const auto& l : lines) text += l + end;
  return text;
}

}  // namespace kx::dm::test
