// Fixed-point FFT, complex multiply and halving with block floating point (see the header).
// Stages of span 4 and more and the halving run eight butterflies (sixteen words) at a time
// where the processor has AVX2, with each stage's twiddles kept while the table is the same;
// stages of span 1 and 2 add and subtract without multiplying. The results are the same as one
// butterfly at a time.
#include "playback/spectrum/fixed_point_fft.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kx::pb {

namespace {

constexpr std::int64_t kMin16 = -32768;
constexpr std::int64_t kMax16 = 32767;

bool Fits16(std::int64_t v) { return v >= kMin16 && v <= kMax16; }

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// cos and sin (Q15, as 32-bit so that 1.0 = 32768 is representable) of the angle 2 pi K / M,
// 0 <= K < M / 2, from the octant table of (-cos, -sin) pairs.
struct Twiddle {
  std::int32_t cos;
  std::int32_t sin;
};

Twiddle TwiddleAt(const Complex16* table, int K, int M) {
  const int eighth = M / 8;
  const int quarter = M / 4;
  if (K <= eighth) return {-table[K].re, -table[K].im};
  if (K <= quarter) {
    const int k = quarter - K;  // angle pi/2 - phi
    return {-table[k].im, -table[k].re};
  }
  if (K <= quarter + eighth) {
    const int k = K - quarter;  // angle pi/2 + phi
    return {table[k].im, -table[k].re};
  }
  const int k = M / 2 - K;  // angle pi - phi
  return {table[k].re, -table[k].im};
}

}  // namespace

std::int64_t RoundQ31ToQ15(std::int64_t v) {
  std::int64_t upper = v >> 16;  // floored
  const std::int64_t lower = v & 0xFFFF;
  if (lower > 0x8000 || (lower == 0x8000 && (upper & 1))) ++upper;
  return upper;
}

namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// HalveWord on sixteen words at a time; returns how many complex values it halved.
[[gnu::target("avx2")]] int HalveVector(int n, Complex16* data) {
  const __m256i one = _mm256_set1_epi16(1);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* p = reinterpret_cast<__m256i*>(data + i);
    const __m256i v = _mm256_loadu_si256(p);
    const __m256i r = _mm256_srai_epi16(v, 1);
    _mm256_storeu_si256(p, _mm256_add_epi16(r, _mm256_and_si256(_mm256_and_si256(v, r), one)));
  }
  return i;
}
#endif

std::atomic<bool> vectorRoadAllowed{true};

// True when the stages and the halving may take the AVX2 road: the processor has it and it
// was not turned off.
bool VectorStagesEnabled() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  static const bool has = __builtin_cpu_supports("avx2");
  return has && vectorRoadAllowed.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

}  // namespace

void HalveArray(int n, Complex16* data) {
  int i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (VectorStagesEnabled()) i = HalveVector(n, data);
#endif
  for (; i < n; ++i) {
    data[i].re = HalveWord(data[i].re);
    data[i].im = HalveWord(data[i].im);
  }
}

namespace {

// Q31 to Q15, ties to even, without branches: adding 0x7FFF plus the lowest bit of the upper
// word carries exactly when the lower word is above one half, or one half with an odd upper word.
inline std::int64_t RoundFast(std::int64_t v) { return (v + 0x7FFF + ((v >> 16) & 1)) >> 16; }

// True when v lies outside the signed 16-bit range.
inline bool Outside16(std::int64_t v) { return std::uint64_t(v + 32768) > 65535u; }

// One butterfly x' = x + t, y' = x - t with t = product(y.re, y.im) (a pair, each part in
// 64 bits). The array is halved (and the count raised) until the results fit; when a + t and
// a - t fit, t fits too (it is their half difference).
template <typename Product>
[[gnu::always_inline]] inline void ButterflyWith(Complex16* x, Complex16* y, Product product, int size,
                                                 Complex16* data, int& halvings) {
  for (;;) {
    const std::int64_t xr = x->re, xi = x->im;
    const auto [tr, ti] = product(std::int64_t{y->re}, std::int64_t{y->im});
    const std::int64_t ar = xr + tr, ai = xi + ti, br = xr - tr, bi = xi - ti;
    if (!(Outside16(ar) | Outside16(ai) | Outside16(br) | Outside16(bi))) [[likely]] {
      x->re = std::int16_t(ar);
      x->im = std::int16_t(ai);
      y->re = std::int16_t(br);
      y->im = std::int16_t(bi);
      return;
    }
    HalveArray(size, data);
    ++halvings;
  }
}

// The butterfly with the doubled twiddle (c, s): t = y x (c + j s) / 2^16 rounded.
[[gnu::always_inline]] inline void Butterfly(Complex16* x, Complex16* y, std::int64_t c,
                                             std::int64_t s, int size, Complex16* data,
                                             int& halvings) {
  ButterflyWith(x, y, [c, s](std::int64_t yr, std::int64_t yi) {
    return std::pair{RoundFast(yr * c - yi * s), RoundFast(yi * c + yr * s)};
  }, size, data, halvings);
}

// The butterflies q = q0 .. q0 + count - 1 of one group, their twiddles taken from the octant
// table by one of the four runs: run 0 [0, pi/4) table entries upwards, run 1 [pi/4, pi/2)
// entries downwards with cosine and sine exchanged, runs 2 and 3 the same in the second
// quadrant with the signs it needs.
template <int Run>
void ButterflyRun(Complex16* group, int m, int q0, int count, int step, int quarterM,
                  const Complex16* table, bool inverse, int size, Complex16* data, int& halvings) {
  const std::int64_t sinSign = inverse ? 2 : -2;  // t = y x (cos + j s), s = -+sin
  for (int q = q0; q < q0 + count; ++q) {
    const int K = q * step;
    std::int32_t cos, sin;
    if constexpr (Run == 0) {
      cos = -table[K].re, sin = -table[K].im;
    } else if constexpr (Run == 1) {
      const int k = quarterM - K;
      cos = -table[k].im, sin = -table[k].re;
    } else if constexpr (Run == 2) {
      const int k = K - quarterM;
      cos = table[k].im, sin = -table[k].re;
    } else {
      const int k = 2 * quarterM - K;
      cos = table[k].re, sin = -table[k].im;
    }
    Butterfly(group + q, group + q + m, 2 * std::int64_t(cos), sinSign * sin, size, data, halvings);
  }
}

// The twiddles (cos, sin) of the butterflies of a stage of span m >= 4, from the same four runs
// as ButterflyRun, handed to `put` in the order of q.
template <typename Put>
inline void ForEachRunTwiddle(int m, int step, int quarterM, const Complex16* table, Put put) {
  const int run = m / 4;
  int q = 0;
  for (int K = 0; q < run; ++q, K += step) put(q, Twiddle{-table[K].re, -table[K].im});
  for (int k = quarterM - q * step; q < 2 * run; ++q, k -= step)
    put(q, Twiddle{-table[k].im, -table[k].re});
  for (int k = q * step - quarterM; q < 3 * run; ++q, k += step)
    put(q, Twiddle{table[k].im, -table[k].re});
  for (int k = 2 * quarterM - q * step; q < m; ++q, k -= step)
    put(q, Twiddle{table[k].re, -table[k].im});
}

// The butterfly whose twiddle is 1, -j or +j (spans 1 and 2; turn 0, -1 or +1): the product
// is exact, t = y, (y.im, -y.re) or (-y.im, y.re), so no multiply is needed.
[[gnu::always_inline]] inline void ExactButterfly(Complex16* x, Complex16* y, int turn, int size,
                                                  Complex16* data, int& halvings) {
  ButterflyWith(x, y, [turn](std::int64_t yr, std::int64_t yi) {
    return turn == 0 ? std::pair{yr, yi} : turn < 0 ? std::pair{yi, -yr} : std::pair{-yi, yr};
  }, size, data, halvings);
}

// The stages of span 1 and 2 when the table's angle 0 is exactly (1, 0): their twiddles are
// 1 and -+j, which multiply exactly. Same order as ScalarStage.
bool TryExactStage(Complex16* data, int size, int m, const Complex16* table, bool inverse,
                   int& halvings) {
  if (m > 2 || table[0].re != -32768 || table[0].im != 0) return false;
  for (int a = 0; a < size; a += 2 * m) ExactButterfly(data + a, data + a + m, 0, size, data, halvings);
  if (m == 2) {
    const int turn = inverse ? 1 : -1;
    for (int a = 1; a < size; a += 4) ExactButterfly(data + a, data + a + 2, turn, size, data, halvings);
  }
  return true;
}

// One stage of butterflies of span m, one at a time.
void ScalarStage(Complex16* data, int size, int m, const Complex16* table, int M, bool inverse,
                 int& halvings) {
  const int step = M / (2 * m);
  if (m < 4) {
    // m = 1: only angle 0; m = 2: angles 0 and pi/2 (entry 0 with the parts exchanged).
    for (int q = 0; q < m; ++q) {
      const Twiddle w = TwiddleAt(table, q * step, M);
      const std::int64_t c = 2 * std::int64_t(w.cos);
      const std::int64_t s = 2 * std::int64_t(inverse ? w.sin : -w.sin);
      for (int a = q; a < size; a += 2 * m)
        Butterfly(data + a, data + a + m, c, s, size, data, halvings);
    }
    return;
  }
  const int run = m / 4, quarterM = M / 4;
  for (int start = 0; start < size; start += 2 * m) {
    Complex16* g = data + start;
    ButterflyRun<0>(g, m, 0, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<1>(g, m, run, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<2>(g, m, 2 * run, run, step, quarterM, table, inverse, size, data, halvings);
    ButterflyRun<3>(g, m, 3 * run, run, step, quarterM, table, inverse, size, data, halvings);
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KX_FFT_VECTOR_STAGE 1

constexpr int kVectorLanes = 8;

// The twiddles of one stage of span m >= 4, in the order of q, for the forward direction (the
// inverse negates the sines): cosines and sines as 32-bit values, the same as 16-bit pairs
// for the multiply-add road ((c, -s) gives the real part of y x (c + j s), (s, c) the
// imaginary part), and per block of eight whether every pair fits 16 bits (cos 1.0 and sin
// +-1.0 do not).
struct StageTwiddles {
  std::vector<std::int32_t> cos, sin;
  std::vector<std::uint32_t> forwardRe, forwardIm, inverseRe, inverseIm;
  std::vector<std::uint8_t> blockFits;
  bool rotation = true;  // every |cos| + |sin| <= 65535: the 32-bit lanes hold the sums
  bool built = false;
};

// The stage twiddles of the last octant table seen, kept while the callers pass the same table
// (a transform of 64K points would otherwise spend about a seventh of its time building them).
struct TwiddleCache {
  std::vector<Complex16> table;
  int M = 0;
  std::array<StageTwiddles, 17> stages;  // by log2 of the span
};

std::uint32_t Pair16(std::int32_t low, std::int32_t high) {
  return std::uint32_t(std::uint16_t(low)) | (std::uint32_t(std::uint16_t(high)) << 16);
}

bool Fits16Bits(std::int32_t v) { return v >= -32768 && v <= 32767; }

// The cache, made to hold the given table: kept when the table is the one it holds (compared
// by content: the caller may change a table in place), emptied otherwise.
TwiddleCache& CacheFor(const Complex16* table, int M) {
  thread_local TwiddleCache cache;
  const std::size_t entries = std::size_t(M / 8 + 1);
  if (cache.M != M || cache.table.size() != entries ||
      std::memcmp(table, cache.table.data(), entries * sizeof(Complex16)) != 0) {
    cache.table.assign(table, table + entries);
    cache.M = M;
    for (auto& stage : cache.stages) stage = StageTwiddles{};
  }
  return cache;
}

// The twiddles of the stage of span m (>= 4) of the table the cache holds.
const StageTwiddles& TwiddlesOf(TwiddleCache& cache, int m) {
  const Complex16* table = cache.table.data();
  const int M = cache.M;
  StageTwiddles& st = cache.stages[std::size_t(std::countr_zero(unsigned(m)))];
  if (st.built) return st;
  st.cos.resize(std::size_t(m));
  st.sin.resize(std::size_t(m));
  ForEachRunTwiddle(m, M / (2 * m), M / 4, table, [&](int q, Twiddle w) {
    st.cos[std::size_t(q)] = w.cos;
    st.sin[std::size_t(q)] = -w.sin;
    if (std::abs(w.cos) + std::abs(w.sin) > 65535) st.rotation = false;
  });
  st.forwardRe.resize(std::size_t(m));
  st.forwardIm.resize(std::size_t(m));
  st.inverseRe.resize(std::size_t(m));
  st.inverseIm.resize(std::size_t(m));
  st.blockFits.assign(std::size_t((m + kVectorLanes - 1) / kVectorLanes), 1);
  for (int q = 0; q < m; ++q) {
    const std::int32_t c = st.cos[std::size_t(q)], s = st.sin[std::size_t(q)];
    if (!Fits16Bits(c) || !Fits16Bits(s) || !Fits16Bits(-s)) st.blockFits[std::size_t(q / kVectorLanes)] = 0;
    st.forwardRe[std::size_t(q)] = Pair16(c, -s);
    st.forwardIm[std::size_t(q)] = Pair16(s, c);
    st.inverseRe[std::size_t(q)] = Pair16(c, s);
    st.inverseIm[std::size_t(q)] = Pair16(-s, c);
  }
  st.built = true;
  return st;
}

// Q15 rounding of the undoubled product sums u in each lane (see ButterflyLanes).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i RoundLanes(__m256i u) {
  const __m256i bit = _mm256_and_si256(_mm256_srli_epi32(u, 15), _mm256_set1_epi32(1));
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(u, _mm256_set1_epi32(0x3FFF)), bit), 15);
}

// Complex16 lanes from 32-bit real and imaginary lanes that fit 16 bits.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i PackLanes(__m256i re, __m256i im) {
  return _mm256_or_si256(_mm256_and_si256(re, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(im, 16));
}

// x' = x + t, y' = x - t in each lane from the undoubled products ur, ui of t. Rounding 2u to
// its upper 16 bits equals (u + 0x3FFF + bit 15 of u) >> 15, which stays within 32 bits because
// every twiddle has |cos| + |sin| <= 65535. Gives false, storing nothing, when any result leaves
// the 16-bit range.
[[gnu::target("avx2"), gnu::always_inline]] inline bool FinishLanes(__m256i x, __m256i ur, __m256i ui,
                                                                    __m256i& a, __m256i& b) {
  const __m256i bias = _mm256_set1_epi32(32768);
  const __m256i highHalf = _mm256_set1_epi32(std::int32_t(0xFFFF0000u));
  const __m256i xr = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 16);
  const __m256i xi = _mm256_srai_epi32(x, 16);
  const __m256i tr = RoundLanes(ur), ti = RoundLanes(ui);
  const __m256i ar = _mm256_add_epi32(xr, tr), ai = _mm256_add_epi32(xi, ti);
  const __m256i br = _mm256_sub_epi32(xr, tr), bi = _mm256_sub_epi32(xi, ti);
  const __m256i outside = _mm256_and_si256(
      _mm256_or_si256(_mm256_or_si256(_mm256_add_epi32(ar, bias), _mm256_add_epi32(ai, bias)),
                      _mm256_or_si256(_mm256_add_epi32(br, bias), _mm256_add_epi32(bi, bias))),
      highHalf);
  if (!_mm256_testz_si256(outside, outside)) return false;
  a = PackLanes(ar, ai);
  b = PackLanes(br, bi);
  return true;
}

// Eight butterflies with 32-bit twiddle lanes c and s (any twiddle of a rotation).
[[gnu::target("avx2"), gnu::always_inline]] inline bool ButterflyLanes(__m256i x, __m256i y, __m256i c,
                                                                       __m256i s, __m256i& a, __m256i& b) {
  const __m256i yr = _mm256_srai_epi32(_mm256_slli_epi32(y, 16), 16);
  const __m256i yi = _mm256_srai_epi32(y, 16);
  const __m256i ur = _mm256_sub_epi32(_mm256_mullo_epi32(yr, c), _mm256_mullo_epi32(yi, s));
  const __m256i ui = _mm256_add_epi32(_mm256_mullo_epi32(yi, c), _mm256_mullo_epi32(yr, s));
  return FinishLanes(x, ur, ui, a, b);
}

// Eight butterflies whose twiddle pairs fit 16 bits: one multiply-add per part.
[[gnu::target("avx2"), gnu::always_inline]] inline bool PairedButterflyLanes(__m256i x, __m256i y,
                                                                             __m256i re, __m256i im,
                                                                             __m256i& a, __m256i& b) {
  return FinishLanes(x, _mm256_madd_epi16(y, re), _mm256_madd_epi16(y, im), a, b);
}

// One stage of span m >= 8, eight butterflies at a time. A block of eight in which any result
// leaves the 16-bit range is done again one butterfly at a time, in the same order, so that
// the halvings fall exactly where the one-at-a-time road puts them.
[[gnu::target("avx2")]] void VectorStage(Complex16* data, int size, int m, const StageTwiddles& st,
                                         bool inverse, int& halvings) {
  const std::int32_t* cosv = st.cos.data();
  const std::int32_t* sinv = st.sin.data();
  const __m256i* reLanes = reinterpret_cast<const __m256i*>(inverse ? st.inverseRe.data() : st.forwardRe.data());
  const __m256i* imLanes = reinterpret_cast<const __m256i*>(inverse ? st.inverseIm.data() : st.forwardIm.data());
  const __m256i negate = _mm256_set1_epi32(inverse ? -1 : 1);
  const std::int64_t sinSign = inverse ? -2 : 2;
  for (int start = 0; start < size; start += 2 * m) {
    Complex16* g = data + start;
    for (int q = 0, block = 0; q < m; q += kVectorLanes, ++block) {
      __m256i* xp = reinterpret_cast<__m256i*>(g + q);
      __m256i* yp = reinterpret_cast<__m256i*>(g + q + m);
      const __m256i x = _mm256_loadu_si256(xp), y = _mm256_loadu_si256(yp);
      __m256i a, b;
      bool done;
      if (st.blockFits[std::size_t(block)]) [[likely]] {
        done = PairedButterflyLanes(x, y, _mm256_loadu_si256(reLanes + block),
                                    _mm256_loadu_si256(imLanes + block), a, b);
      } else {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cosv + q));
        const __m256i s = _mm256_mullo_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(sinv + q)), negate);
        done = ButterflyLanes(x, y, c, s, a, b);
      }
      if (!done) [[unlikely]] {
        for (int k = q; k < q + kVectorLanes; ++k)
          Butterfly(g + k, g + k + m, 2 * std::int64_t(cosv[k]), sinSign * sinv[k], size, data, halvings);
        continue;
      }
      _mm256_storeu_si256(xp, a);
      _mm256_storeu_si256(yp, b);
    }
  }
}

// Four values from lo, then four from hi.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i LoadHalves(const Complex16* lo,
                                                                      const Complex16* hi) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// The stage of span 4, eight butterflies (two groups) at a time, as VectorStage: the lanes take
// the four butterflies of one group, then those of the next, which is the order of ScalarStage.
[[gnu::target("avx2")]] void VectorStage4(Complex16* data, int size, const StageTwiddles& st,
                                          bool inverse, int& halvings) {
  std::int32_t cos4[4], sin4[4];
  for (int q = 0; q < 4; ++q) cos4[q] = st.cos[std::size_t(q)], sin4[q] = inverse ? -st.sin[std::size_t(q)] : st.sin[std::size_t(q)];
  const __m256i c = _mm256_setr_epi32(cos4[0], cos4[1], cos4[2], cos4[3], cos4[0], cos4[1], cos4[2], cos4[3]);
  const __m256i s = _mm256_setr_epi32(sin4[0], sin4[1], sin4[2], sin4[3], sin4[0], sin4[1], sin4[2], sin4[3]);
  for (int start = 0; start < size; start += 16) {
    Complex16* g = data + start;
    __m256i a, b;
    if (!ButterflyLanes(LoadHalves(g, g + 8), LoadHalves(g + 4, g + 12), c, s, a, b)) [[unlikely]] {
      for (int k = 0; k < kVectorLanes; ++k) {
        Complex16* x = g + 8 * (k / 4) + k % 4;
        Butterfly(x, x + 4, 2 * std::int64_t(cos4[k % 4]), 2 * std::int64_t(sin4[k % 4]), size, data,
                  halvings);
      }
      continue;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g), _mm256_castsi256_si128(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + 8), _mm256_extracti128_si256(a, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + 4), _mm256_castsi256_si128(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g + 12), _mm256_extracti128_si256(b, 1));
  }
}

// The exact butterflies of spans 1 and 2 on eight values at a time. In each 128-bit half the
// butterfly's first value sits in lane `lane` (of four 32-bit lanes) and its second `span` lanes
// further; every other lane is kept. turn 0: t = y; -1: t = (y.im, -y.re); +1: t = (-y.im, y.re).
// The sums are formed in 16 bits twice, saturating and wrapping, which differ exactly where the
// true result leaves the 16-bit range. Gives false, storing nothing, on such a result.
template <int Span, int Lane>
[[gnu::target("avx2"), gnu::always_inline]] inline bool ExactLanes(__m256i v, int turn, __m256i& out) {
  constexpr int kShift = 4 * Span;
  __m256i y = _mm256_srli_si256(v, kShift);  // the second value beside the first
  if (turn != 0) y = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(y, 0xB1), 0xB1);  // (im, re)
  const __m256i plus = _mm256_adds_epi16(v, y), minus = _mm256_subs_epi16(v, y);
  const __m256i wrong = _mm256_or_si256(_mm256_xor_si256(plus, _mm256_add_epi16(v, y)),
                                        _mm256_xor_si256(minus, _mm256_sub_epi16(v, y)));
  // The lanes that hold a butterfly's first value, both halves.
  const __m256i firstLanes = _mm256_setr_epi32(Lane == 0 ? -1 : 0, Lane == 1 ? -1 : 0, 0, 0,
                                               Lane == 0 ? -1 : 0, Lane == 1 ? -1 : 0, 0, 0);
  const __m256i firstLanes1 = Span == 1 ? _mm256_setr_epi32(-1, 0, -1, 0, -1, 0, -1, 0) : firstLanes;
  if (!_mm256_testz_si256(wrong, firstLanes1)) return false;
  // a' and b' per lane: t = y gives x + y and x - y; the quarter turns take the real part
  // from one and the imaginary part from the other.
  const __m256i lowWords = _mm256_set1_epi32(0xFFFF);
  __m256i a = plus, b = minus;
  if (turn < 0) {  // a' = (xr + yi, xi - yr), b' = (xr - yi, xi + yr)
    a = _mm256_blendv_epi8(minus, plus, lowWords);
    b = _mm256_blendv_epi8(plus, minus, lowWords);
  } else if (turn > 0) {  // a' = (xr - yi, xi + yr), b' = (xr + yi, xi - yr)
    a = _mm256_blendv_epi8(plus, minus, lowWords);
    b = _mm256_blendv_epi8(minus, plus, lowWords);
  }
  const __m256i second = _mm256_slli_si256(firstLanes1, kShift);
  out = _mm256_blendv_epi8(_mm256_blendv_epi8(v, a, firstLanes1), _mm256_slli_si256(b, kShift), second);
  return true;
}

// One pass of exact butterflies over the array, eight values at a time; the butterflies are
// those whose first value sits in lane `Lane` of each half. A block with a result outside 16
// bits is done one butterfly at a time, in the same order.
template <int Span, int Lane>
[[gnu::target("avx2")]] void ExactPass(Complex16* data, int size, int turn, int& halvings) {
  for (int start = 0; start < size; start += kVectorLanes) {
    __m256i* p = reinterpret_cast<__m256i*>(data + start);
    __m256i out;
    if (ExactLanes<Span, Lane>(_mm256_loadu_si256(p), turn, out)) [[likely]] {
      _mm256_storeu_si256(p, out);
      continue;
    }
    for (int a = start + Lane; a < start + kVectorLanes; a += 2 * Span)
      ExactButterfly(data + a, data + a + Span, turn, size, data, halvings);
  }
}

// The stages of span 1 and 2 (twiddles 1 and -+j, exact) in the order of TryExactStage: span 1
// in one pass, span 2 angle by angle.
bool TryVectorExactStage(Complex16* data, int size, int m, const Complex16* table, bool inverse,
                         int& halvings) {
  if (m > 2 || size < 8 || !VectorStagesEnabled() || table[0].re != -32768 || table[0].im != 0) return false;
  if (m == 1) {
    ExactPass<1, 0>(data, size, 0, halvings);
  } else {
    ExactPass<2, 0>(data, size, 0, halvings);
    ExactPass<2, 1>(data, size, inverse ? 1 : -1, halvings);
  }
  return true;
}

// Takes the stage of span m on the vector road when it can; false leaves it to ScalarStage.
bool TryVectorStage(Complex16* data, int size, int m, TwiddleCache* cache, bool inverse, int& halvings) {
  const bool span4 = m == 4 && size >= 16;
  if ((m < kVectorLanes && !span4) || !cache) return false;
  const StageTwiddles& st = TwiddlesOf(*cache, m);
  if (!st.rotation) return false;  // not a rotation: the lanes could not hold the sums
  if (span4)
    VectorStage4(data, size, st, inverse, halvings);
  else
    VectorStage(data, size, m, st, inverse, halvings);
  return true;
}
#endif

struct TwiddleCache;

// One stage of butterflies of span m; `cache` holds the table's stage twiddles on the vector road
// (null off it).
void Stage(Complex16* data, int size, int m, const Complex16* table, int M, bool inverse,
           [[maybe_unused]] TwiddleCache* cache, int& halvings) {
#ifdef KX_FFT_VECTOR_STAGE
  if (TryVectorStage(data, size, m, cache, inverse, halvings)) return;
  if (TryVectorExactStage(data, size, m, table, inverse, halvings)) return;
#endif
  if (TryExactStage(data, size, m, table, inverse, halvings)) return;
  ScalarStage(data, size, m, table, M, inverse, halvings);
}

// The byte with its bits in reverse order, for every byte.
constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> r{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (1 << i)) r[std::size_t(b)] |= std::uint8_t(0x80 >> i);
  return r;
}();

// Bit-reversed reordering of a power-of-two count of at most 65536 values: value i and value
// (i with its log2(size) bits reversed) change places.
void BitReverse(Complex16* data, int size) {
  const int shift = 16 - std::countr_zero(unsigned(size));
  for (int i = 1; i < size; ++i) {
    const int j = ((kReversedBytes[std::size_t(i & 0xFF)] << 8) | kReversedBytes[std::size_t(i >> 8)]) >> shift;
    if (i < j) std::swap(data[i], data[j]);
  }
}

}  // namespace

void SetFftVectorRoad(bool allowed) { vectorRoadAllowed.store(allowed, std::memory_order_relaxed); }

int FixedPointFft(int n, Complex16* data, const Complex16* table, int M) {
  const bool inverse = n < 0;
  const int size = inverse ? -n : n;
  if (!IsPowerOfTwo(M) || M < 8 || !IsPowerOfTwo(size) || size < 2 || size > M) return 0;

  BitReverse(data, size);

  TwiddleCache* cache = nullptr;
#ifdef KX_FFT_VECTOR_STAGE
  if (size >= 16 && VectorStagesEnabled()) cache = &CacheFor(table, M);
#endif
  int halvings = 0;
  for (int m = 1; m < size; m <<= 1) {
    Stage(data, size, m, table, M, inverse, cache, halvings);
  }
  return halvings;
}

int MultiplyComplexArrays(int n, const Complex16* a, Complex16* b) {
  const bool backwards = n < 0;
  const int size = backwards ? -n : n;
  int halvings = 0;
  for (int i = 0; i < size; ++i) {
    const Complex16& f = backwards ? a[-i] : a[i];
    for (;;) {
      const std::int64_t re =
          RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].re - std::int64_t(f.im) * b[i].im));
      const std::int64_t im =
          RoundQ31ToQ15(2 * (std::int64_t(f.re) * b[i].im + std::int64_t(f.im) * b[i].re));
      if (Fits16(re) && Fits16(im)) {
        b[i] = {std::int16_t(re), std::int16_t(im)};
        break;
      }
      HalveArray(size, b);
      ++halvings;
    }
  }
  return halvings;
}

}  // namespace kx::pb
