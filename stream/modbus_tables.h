// Linearisation tables of the Modbus ASCII module family: signed 16-bit, one column per sensor
// type t = 0..7.
//   A  reference offset, 257 rows: row k is the offset at a reference reading of 64 x k
//      (readings 0 .. 16384).
//   B  linearisation, 128 rows: row k is the output at a corrected reading of 128 x k.
//   L  the limit of each type; it also stands for B's row 128 (a corrected reading of 16384).
// The module maker published L whole, the first two and the last row of A and the first three
// rows of B; the rows between are straight lines from the last known row to the next known one
// until the full tables are supplied (kModbusTableRowKnown tells which rows are measured).
#pragma once

#include <array>
#include <cstdint>

namespace kx::stream {

inline constexpr uint32_t kModbusSensorTypes = 8;
inline constexpr uint32_t kModbusTableARows = 257;
inline constexpr uint32_t kModbusTableBRows = 128;

using ModbusTableRow = std::array<int16_t, kModbusSensorTypes>;

struct ModbusTables {
  std::array<ModbusTableRow, kModbusTableARows> a;
  std::array<ModbusTableRow, kModbusTableBRows> b;
  ModbusTableRow l;
};

const ModbusTables& ModbusLinearisationTables();

// Whether a row of A or B holds published values (the others are interpolated).
bool ModbusTableARowKnown(uint32_t row);
bool ModbusTableBRowKnown(uint32_t row);

// The output of one channel: `reading` is the channel's averaged word, `reference` the module's
// averaged reference word, `type` the channel's sensor type. The corrected reading is
// reading + A(reference); below 0x4000 it is linearised through B, from there on it is L[type].
// Indexes are clamped: a reference outside 0 .. 16383 is taken at its nearest end, a negative
// corrected reading as 0, a type above 7 as 7.
int32_t ModbusLinearise(int64_t reading, int64_t reference, uint32_t type);

}  // namespace kx::stream
