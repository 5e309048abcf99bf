// Raster operations: pen mixes (two operands, pen and destination) and three-operand
// operations (pattern, source, destination) over XRGB or monochrome values.
//
// A mix code R2_x (1..16) is a truth table: bit (2P + D) of (code - 1) is the result for pen
// bit P and destination bit D. A three-operand code is 0x00TTxxxx: bit (4P + 2S + D) of the
// table byte TT is the result for pattern bit P, source bit S, destination bit D. Both act on
// every bit of the 24-bit RGB value independently; the 16 display colours are built from 0xAA
// and 0x55, which share no bits, so these operations on RGB give the same colours as on the
// 4-bit colour indices.
#pragma once

#include <cstdint>

namespace ui {

enum : int {
  R2_BLACK = 1, R2_NOTMERGEPEN, R2_MASKNOTPEN, R2_NOTCOPYPEN, R2_MASKPENNOT, R2_NOT, R2_XORPEN,
  R2_NOTMASKPEN, R2_MASKPEN, R2_NOTXORPEN, R2_NOP, R2_MERGENOTPEN, R2_COPYPEN, R2_MERGEPENNOT,
  R2_MERGEPEN, R2_WHITE
};

using Rop3 = std::uint32_t;
constexpr Rop3 SRCCOPY = 0x00CC0020;
constexpr Rop3 SRCPAINT = 0x00EE0086;
constexpr Rop3 SRCAND = 0x008800C6;
constexpr Rop3 SRCINVERT = 0x00660046;
constexpr Rop3 SRCERASE = 0x00440328;
constexpr Rop3 NOTSRCCOPY = 0x00330008;
constexpr Rop3 NOTSRCERASE = 0x001100A6;
constexpr Rop3 MERGECOPY = 0x00C000CA;
constexpr Rop3 MERGEPAINT = 0x00BB0226;
constexpr Rop3 PATCOPY = 0x00F00021;
constexpr Rop3 PATPAINT = 0x00FB0A09;
constexpr Rop3 PATINVERT = 0x005A0049;
constexpr Rop3 DSTINVERT = 0x00550009;
constexpr Rop3 BLACKNESS = 0x00000042;
constexpr Rop3 WHITENESS = 0x00FF0062;
constexpr Rop3 DSxn = 0x00990066;        // destination XNOR source
constexpr Rop3 DPnao = 0x00AF0229;       // destination OR NOT pattern (erase of AND drawing)
constexpr Rop3 DPnaa = 0x000A0329;       // destination AND NOT pattern (erase of OR drawing)

constexpr std::uint8_t rop3Table(Rop3 rop) { return std::uint8_t((rop >> 16) & 0xFF); }
// Whether the operation reads the source / pattern / destination at all.
constexpr bool rop3UsesSource(Rop3 rop) {
  const std::uint8_t t = rop3Table(rop);
  return ((t >> 2) & 0x33) != (t & 0x33);
}
constexpr bool rop3UsesPattern(Rop3 rop) {
  const std::uint8_t t = rop3Table(rop);
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// One value through a pen mix; values are bit sets (XRGB: 24 bits; monochrome: 0 or ~0).
std::uint32_t applyRop2(int mix, std::uint32_t pen, std::uint32_t dst);
// The generic evaluator of any three-operand table.
std::uint32_t applyRop3Generic(std::uint8_t table, std::uint32_t pat, std::uint32_t src,
                               std::uint32_t dst);

// A row of n values: dst[i] = op(pat[i], src[i], dst[i]). src/pat may be null when unused.
using Rop3RowFn = void (*)(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat,
                           int n, std::uint8_t table);
// The fast path for a code when there is one, else the generic row evaluator.
Rop3RowFn rop3RowFunction(Rop3 rop);
void rop3RowGeneric(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat, int n,
                    std::uint8_t table);
// Codes that have a fast path (for tests and benchmarks).
const Rop3* rop3FastCodes(int* count);

}  // namespace ui
