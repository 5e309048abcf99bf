// The Modbus module family's linearisation tables, kept here as data, and the linearisation.
#include "stream/modbus_tables.h"

#include <algorithm>

namespace kx::stream {
namespace {

// Published rows.
constexpr ModbusTableRow kL{4528, 16383, 16383, 16383, 6914, 6125, 6839, 15569};
constexpr ModbusTableRow kA0{0, -913, -797, -619, -74, -77, -596, -416};
constexpr ModbusTableRow kA1{0, -896, -782, -608, -73, -76, -585, -408};
constexpr ModbusTableRow kA256{58, 4398, 3532, 2667, 481, 472, 3044, 1938};
constexpr ModbusTableRow kB0{622, 0, 0, 0, 0, 0, 0, 0};
constexpr ModbusTableRow kB1{713, 164, 145, 130, 251, 221, 171, 179};
constexpr ModbusTableRow kB2{992, 327, 289, 260, 460, 409, 339, 354};

constexpr uint32_t kALastKnownLow = 1;  // rows 0 and 1, then 256
constexpr uint32_t kBLastKnownLow = 2;  // rows 0 .. 2, then L as row 128

// Row k between known rows `lo` (at row rl) and `hi` (at row rh), on the straight line.
constexpr ModbusTableRow Between(const ModbusTableRow& lo, uint32_t rl, const ModbusTableRow& hi,
                                 uint32_t rh, uint32_t k) {
  ModbusTableRow row{};
  for (uint32_t t = 0; t < kModbusSensorTypes; ++t) {
    const int32_t span = hi[t] - lo[t];
    // Multiplying before dividing keeps the fraction until the end. Row 2 of A for type 1 is -896
    // + 5294 * 1 / 255 = -896 + 20 = -876.
    row[t] = static_cast<int16_t>(lo[t] + span * static_cast<int32_t>(k - rl) /
                                              static_cast<int32_t>(rh - rl));
  }
  return row;
}

constexpr ModbusTables BuildTables() {
  ModbusTables tables{};
  tables.l = kL;
  tables.a[0] = kA0;
  tables.a[1] = kA1;
  tables.a[kModbusTableARows - 1] = kA256;
  for (uint32_t k = kALastKnownLow + 1; k + 1 < kModbusTableARows; ++k) {
    tables.a[k] = Between(kA1, kALastKnownLow, kA256, kModbusTableARows - 1, k);
  }
  tables.b[0] = kB0;
  tables.b[1] = kB1;
  tables.b[2] = kB2;
  // Row 128 is not stored: the line runs towards L as if it were that row, and BRow() returns L
  // for it.
  for (uint32_t k = kBLastKnownLow + 1; k < kModbusTableBRows; ++k) {
    tables.b[k] = Between(kB2, kBLastKnownLow, kL, kModbusTableBRows, k);
  }
  return tables;
}

constexpr ModbusTables kTables = BuildTables();

int32_t BRow(uint32_t row, uint32_t t) {
  return row < kModbusTableBRows ? kTables.b[row][t] : kTables.l[t];
}

}  // namespace

const ModbusTables& ModbusLinearisationTables() { return kTables; }

bool ModbusTableARowKnown(uint32_t row) {
  return row <= kALastKnownLow || row == kModbusTableARows - 1;
}

bool ModbusTableBRowKnown(uint32_t row) { return row <= kBLastKnownLow; }

// Both tables are read with linear interpolation between neighbouring rows. For type 1, reference
// 32 lies halfway between A rows 0 and 1: -913 + (17 * 32 >> 6) = -905. A reading of 1097 becomes
// 192, halfway between B rows 1 and 2: 164 + (163 * 64 >> 7) = 245.
int32_t ModbusLinearise(int64_t reading, int64_t reference, uint32_t type) {
  const uint32_t t = std::min<uint32_t>(type, kModbusSensorTypes - 1);
  // The upper bound 16383 keeps ar at 255 or less, so ar + 1 still names a row of A.
  const int32_t r = static_cast<int32_t>(std::clamp<int64_t>(reference, 0, 16383));
  const uint32_t ar = static_cast<uint32_t>(r >> 6);
  const int32_t a0 = kTables.a[ar][t];
  const int32_t a1 = kTables.a[ar + 1][t];
  const int64_t v = std::max<int64_t>(reading + a0 + (((a1 - a0) * (r & 63)) >> 6), 0);
  // Values from here on would index past B. Below the limit br is at most 127, and br + 1 can
  // reach 128, which BRow() covers.
  if (v >= 0x4000) return kTables.l[t];
  const uint32_t br = static_cast<uint32_t>(v >> 7);
  const int32_t b0 = BRow(br, t);
  const int32_t b1 = BRow(br + 1, t);
  return b0 + (((b1 - b0) * static_cast<int32_t>(v & 127)) >> 7);
}

}  // namespace kx::stream
