// Raster operations: the generic evaluators and the fast row paths of the common codes.
#include "ui/draw/draw_rop.h"

#include <array>

namespace ui {

// Evaluates raster operations held as truth tables and picks the row function for a three-operand
// code. rop3RowFunction maps a code to a dedicated loop when kFastPaths has one with the same
// table byte, and to the bit-by-bit evaluator otherwise. The row functions share one signature, so
// the result is called the same way in either case, and each rewrites dst in place. Nothing is
// kept between calls.
std::uint32_t applyRop2(int mix, std::uint32_t pen, std::uint32_t dst) {
  // R2_COPYPEN is 13, so the table is 12 (binary 1100): the two pen terms are taken and join to
  // pen itself. The mask keeps other codes within the four table bits.
  const unsigned table = unsigned(mix - 1) & 0xF;
  std::uint32_t r = 0;
  if (table & 1) r |= ~pen & ~dst;
  if (table & 2) r |= ~pen & dst;
  if (table & 4) r |= pen & ~dst;
  if (table & 8) r |= pen & dst;
  return r;
}

std::uint32_t applyRop3Generic(std::uint8_t table, std::uint32_t p, std::uint32_t s,
                               std::uint32_t d) {
  std::uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((table >> i) & 1)) continue;
    // Each set table bit adds the term of one P, S, D combination, for all 32 bit positions at
    // once. For 0xCC bits 2, 3, 6 and 7 are set, exactly those with i & 2, so the terms join to s.
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

void rop3RowGeneric(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* pat, int n,
                    std::uint8_t table) {
  // A null row reads as 0, which cannot change the result when the table ignores that operand.
  for (int i = 0; i < n; ++i)
    dst[i] = applyRop3Generic(table, pat ? pat[i] : 0, src ? src[i] : 0, dst[i]);
}

namespace {

// f takes the source value first, then the destination. Unlike the generic row, s is read
// unchecked, so it must hold n values.
template <typename F>
void rowSD(std::uint32_t* d, const std::uint32_t* s, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(s[i], d[i]);
}
template <typename F>
void rowPD(std::uint32_t* d, const std::uint32_t* p, int n, F f) {
  for (int i = 0; i < n; ++i) d[i] = f(p[i], d[i]);
}

void srcCopy(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t) { return a; });
}
void notSrcCopy(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t) { return ~a; });
}
void srcPaint(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a | b; });
}
void srcAnd(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a & b; });
}
void srcInvert(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t b) { return a ^ b; });
}
void dsxn(std::uint32_t* d, const std::uint32_t* s, const std::uint32_t*, int n, std::uint8_t) {
  rowSD(d, s, n, [](std::uint32_t a, std::uint32_t b) { return ~(a ^ b); });
}
void patCopy(std::uint32_t* d, const std::uint32_t*, const std::uint32_t* p, int n, std::uint8_t) {
  rowPD(d, p, n, [](std::uint32_t a, std::uint32_t) { return a; });
}
void patInvert(std::uint32_t* d, const std::uint32_t*, const std::uint32_t* p, int n, std::uint8_t) {
  rowPD(d, p, n, [](std::uint32_t a, std::uint32_t b) { return a ^ b; });
}
void dpnao(std::uint32_t* d, const std::uint32_t*, const std::uint32_t* p, int n, std::uint8_t) {
  rowPD(d, p, n, [](std::uint32_t a, std::uint32_t b) { return b | ~a; });
}
void dpnaa(std::uint32_t* d, const std::uint32_t*, const std::uint32_t* p, int n, std::uint8_t) {
  rowPD(d, p, n, [](std::uint32_t a, std::uint32_t b) { return b & ~a; });
}
void dstInvert(std::uint32_t* d, const std::uint32_t*, const std::uint32_t*, int n, std::uint8_t) {
  for (int i = 0; i < n; ++i) d[i] = ~d[i];
}
void whiteness(std::uint32_t* d, const std::uint32_t*, const std::uint32_t*, int n, std::uint8_t) {
  for (int i = 0; i < n; ++i) d[i] = ~0u;
}
void blackness(std::uint32_t* d, const std::uint32_t*, const std::uint32_t*, int n, std::uint8_t) {
  for (int i = 0; i < n; ++i) d[i] = 0;
}

struct FastPath {
  Rop3 code;
  Rop3RowFn fn;
};
// The size must match the list: a larger one would leave entries with code 0 and a null function.
constexpr std::array<FastPath, 13> kFastPaths{{
    {SRCCOPY, srcCopy}, {NOTSRCCOPY, notSrcCopy}, {SRCPAINT, srcPaint}, {SRCAND, srcAnd},
    {SRCINVERT, srcInvert}, {DSxn, dsxn}, {PATCOPY, patCopy}, {PATINVERT, patInvert},
    {DSTINVERT, dstInvert}, {WHITENESS, whiteness}, {BLACKNESS, blackness}, {DPnao, dpnao},
    {DPnaa, dpnaa},
}};
constexpr std::array<Rop3, kFastPaths.size()> kFastCodes = [] {
  std::array<Rop3, kFastPaths.size()> a{};
  for (std::size_t i = 0; i < kFastPaths.size(); ++i) a[i] = kFastPaths[i].code;
  return a;
}();

}  // namespace

Rop3RowFn rop3RowFunction(Rop3 rop) {
  // Only the table byte is compared, so 0x00CC0000 also finds srcCopy. Pass that byte to the
  // returned function, since the generic one computes from it.
  const std::uint8_t t = rop3Table(rop);
  for (const FastPath& f : kFastPaths)
    if (rop3Table(f.code) == t) return f.fn;
  return rop3RowGeneric;
}

const Rop3* rop3FastCodes(int* count) {
  *count = int(kFastCodes.size());
  return kFastCodes.data();
}

}  // namespace ui
