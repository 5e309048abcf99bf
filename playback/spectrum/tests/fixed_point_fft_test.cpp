// The fixed-point FFT, complex multiply and halving: accuracy against a double-precision
// transform for every power-of-two length, the exact edge cases and the refused lengths.
#include "playback/spectrum/fixed_point_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "playback/spectrum/spectrum_tables.h"
#include "playback/spectrum/tests/support/reference_dft.h"

namespace kx::pb {
namespace {

using test::Cd;

struct Tables {
  explicit Tables(int M) : M(M), twiddles(BuildTwiddleTable(BuildQuarterWaveTable(M))) {}
  int M;
  std::vector<Complex16> twiddles;
};

std::vector<Complex16> RandomQ15(int n, unsigned seed, int amplitude = 32767) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> d(-amplitude - 1, amplitude);
  std::vector<Complex16> v(n);
  for (auto& c : v) c = {std::int16_t(d(rng)), std::int16_t(d(rng))};
  return v;
}

std::vector<Cd> ToDouble(const std::vector<Complex16>& v, int exponent = 0) {
  std::vector<Cd> out;
  for (const auto& c : v) out.emplace_back(std::ldexp(c.re, exponent), std::ldexp(c.im, exponent));
  return out;
}

TEST(FixedPointFft, MatchesDoublePrecisionForEveryPowerOfTwoBothWays) {
  const Tables tables(16384);
  for (int n = 2; n <= 16384; n *= 2) {
    for (int sign : {-1, +1}) {
      for (int amplitude : {32767, 300}) {
        auto data = RandomQ15(n, unsigned(n * 7 + sign + amplitude), amplitude);
        const auto expected = test::ReferenceFft(ToDouble(data), sign);
        const int count =
            FixedPointFft(sign < 0 ? n : -n, data.data(), tables.twiddles.data(), tables.M);
        // About one unit of the final scale per stage; where stages ran without halving (small
        // inputs), their rounding errors add up like a random walk over the n inputs.
        const double tolerance =
            (std::log2(n) + 1) * std::max(std::ldexp(1.0, count), std::sqrt(double(n)) / 8);
        double worst = 0;
        for (int k = 0; k < n; ++k) {
          const Cd got(std::ldexp(data[k].re, count), std::ldexp(data[k].im, count));
          worst = std::max({worst, std::abs(got.real() - expected[k].real()),
                            std::abs(got.imag() - expected[k].imag())});
        }
        EXPECT_LE(worst, tolerance)
            << "n " << n << " sign " << sign << " amplitude " << amplitude << " count " << count;
      }
    }
  }
}

TEST(FixedPointFft, ExactEdgeCases) {
  const Tables tables(2048);
  // A constant 0.25 over 8 points: X[0] = 2.0 overflows twice and reads 0.5 x 2^2.
  std::vector<Complex16> constant(8, Complex16{8192, 0});
  EXPECT_EQ(FixedPointFft(8, constant.data(), tables.twiddles.data(), tables.M), 2);
  EXPECT_EQ(constant[0], (Complex16{16384, 0}));
  for (int k = 1; k < 8; ++k) EXPECT_EQ(constant[k], (Complex16{0, 0})) << k;

  // A unit impulse of 0.5 gives 0.5 in every bin without halving.
  std::vector<Complex16> impulse(16);
  impulse[0] = {16384, 0};
  EXPECT_EQ(FixedPointFft(16, impulse.data(), tables.twiddles.data(), tables.M), 0);
  for (const auto& c : impulse) EXPECT_EQ(c, (Complex16{16384, 0}));

  // -1.0 x -1.0 = +1.0 does not fit: b is halved once.
  const Complex16 a{-32768, 0};
  Complex16 b{-32768, 0};
  EXPECT_EQ(MultiplyComplexArrays(1, &a, &b), 1);
  EXPECT_EQ(b, (Complex16{16384, 0}));
}

TEST(FixedPointFft, ForwardThenInverseGivesNTimesTheInput) {
  const Tables tables(4096);
  for (int n : {2, 64, 1024, 4096}) {
    const auto input = RandomQ15(n, unsigned(n), 20000);
    auto data = input;
    const int forward = FixedPointFft(n, data.data(), tables.twiddles.data(), tables.M);
    const int inverse = FixedPointFft(-n, data.data(), tables.twiddles.data(), tables.M);
    const int count = forward + inverse;
    const double tolerance = 2 * (std::log2(n) + 1) * std::ldexp(1.0, count);
    for (int m = 0; m < n; ++m) {
      EXPECT_NEAR(std::ldexp(data[m].re, count), double(n) * input[m].re, tolerance) << n;
      EXPECT_NEAR(std::ldexp(data[m].im, count), double(n) * input[m].im, tolerance) << n;
    }
  }
}

TEST(FixedPointFft, RefusedLengthsLeaveTheDataUnchanged) {
  const Tables tables(2048);
  // Odd lengths, even lengths that are not powers of two, zero, and a length above the table.
  for (int n : {1, -1, 0, 3, 6, -6, 12, 1000, 4096, -4096}) {
    auto data = RandomQ15(std::max(std::abs(n), 1), 5);
    const auto before = data;
    EXPECT_EQ(FixedPointFft(n, data.data(), tables.twiddles.data(), tables.M), 0) << n;
    EXPECT_EQ(data, before) << n;
  }
  // A table size that is not a power of two is refused too.
  auto data = RandomQ15(8, 6);
  const auto before = data;
  EXPECT_EQ(FixedPointFft(8, data.data(), tables.twiddles.data(), 3000), 0);
  EXPECT_EQ(data, before);
}

TEST(FixedPointFft, MinusThirtyTwoThousandSevenHundredSixtyEightIsTheInverseOf32768Points) {
  // |n| is taken in 32 bits: n = -32768 runs the inverse transform of 32768 values when the
  // table is large enough, and is refused (data unchanged) with a smaller table.
  std::vector<Complex16> data(32768);
  data[1] = {16384, 0};
  const auto before = data;
  const Tables small(16384);
  EXPECT_EQ(FixedPointFft(-32768, data.data(), small.twiddles.data(), small.M), 0);
  EXPECT_EQ(data, before);

  const Tables large(32768);
  const int count = FixedPointFft(-32768, data.data(), large.twiddles.data(), large.M);
  EXPECT_EQ(count, 0);
  // The inverse of an impulse at bin 1 is 0.5 e^(+j 2 pi m / 32768).
  for (int m : {0, 1, 8192, 16384, 24576, 32767}) {
    const double angle = 2 * std::acos(-1.0) * m / 32768;
    EXPECT_NEAR(data[m].re, 16384 * std::cos(angle), 1.0) << m;
    EXPECT_NEAR(data[m].im, 16384 * std::sin(angle), 1.0) << m;
  }
}

TEST(FixedPointFft, MultiplyReadsFactorsBackwardsAndRescalesOnlyTheData) {
  // b[i] = a[-i] x b[i] for a negative count; a stays as it is.
  const std::vector<Complex16> a{{16384, 0}, {0, 16384}, {-16384, 0}};
  std::vector<Complex16> b{{16384, 0}, {16384, 0}, {0, 16384}};
  const auto aBefore = a;
  EXPECT_EQ(MultiplyComplexArrays(-3, a.data() + 2, b.data()), 0);
  EXPECT_EQ(a, aBefore);
  EXPECT_EQ(b[0], (Complex16{-8192, 0}));  // -0.5 x 0.5 = -0.25
  EXPECT_EQ(b[1], (Complex16{0, 8192}));   // j0.5 x 0.5 = j0.25
  EXPECT_EQ(b[2], (Complex16{0, 8192}));   // 0.5 x j0.5 = j0.25
}

TEST(FixedPointFft, HalvingAndRoundingTiesGoToEven) {
  struct Case {
    std::int32_t in;
    std::int16_t out;
  };
  for (const Case c :
       {Case{3, 2}, {1, 0}, {5, 2}, {-1, 0}, {-3, -2}, {32767, 16384}, {-32768, -16384}, {4, 2}}) {
    EXPECT_EQ(HalveWord(c.in), c.out) << c.in;
  }
  EXPECT_EQ(RoundQ31ToQ15(0x18000), 2);  // 1.5 units -> 2
  EXPECT_EQ(RoundQ31ToQ15(0x28000), 2);  // 2.5 units -> 2
  EXPECT_EQ(RoundQ31ToQ15(0x28001), 3);
  EXPECT_EQ(RoundQ31ToQ15(-0x8000), 0);    // -0.5 -> 0
  EXPECT_EQ(RoundQ31ToQ15(-0x18000), -2);  // -1.5 -> -2
  std::vector<Complex16> v{{3, -3}, {7, 1}};
  HalveArray(2, v.data());
  EXPECT_EQ(v[0], (Complex16{2, -2}));
  EXPECT_EQ(v[1], (Complex16{4, 0}));
}

}  // namespace
}  // namespace kx::pb

namespace kx::pb {
namespace {

// The transform one butterfly at a time, straight from its arithmetic rules: products in 64
// bits rounded to Q15 ties to even, the whole array halved whenever a result leaves 16 bits,
// butterflies in the transform's order (angle by angle across the groups for spans 1 and 2,
// group by group above), twiddles from the octant table.
int OneButterflyAtATime(int n, std::vector<Complex16>& x, const std::vector<Complex16>& table, int M) {
  const bool inverse = n < 0;
  const int size = std::abs(n);
  for (int i = 0, j = 0; i < size; ++i) {
    if (i < j) std::swap(x[i], x[j]);
    int bit = size >> 1;
    while (j & bit) j ^= bit, bit >>= 1;
    j |= bit;
  }
  const auto twiddle = [&](int K) -> std::pair<std::int64_t, std::int64_t> {
    const int e = M / 8, qm = M / 4;
    if (K < e) return {-table[K].re, -table[K].im};
    if (K < qm) return {-table[qm - K].im, -table[qm - K].re};
    if (K < qm + e) return {table[K - qm].im, -table[K - qm].re};
    return {table[2 * qm - K].re, -table[2 * qm - K].im};
  };
  const auto round = [](std::int64_t v) {
    std::int64_t upper = v >> 16;
    const std::int64_t lower = v & 0xFFFF;
    if (lower > 0x8000 || (lower == 0x8000 && (upper & 1))) ++upper;
    return upper;
  };
  const auto fits = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
  int halvings = 0;
  const auto butterfly = [&](int a, int b, int K) {
    auto [c, s] = twiddle(K);
    if (!inverse) s = -s;
    for (;;) {
      const std::int64_t tr = round(2 * (x[b].re * c - x[b].im * s));
      const std::int64_t ti = round(2 * (x[b].im * c + x[b].re * s));
      const std::int64_t v[4] = {x[a].re + tr, x[a].im + ti, x[a].re - tr, x[a].im - ti};
      if (fits(v[0]) && fits(v[1]) && fits(v[2]) && fits(v[3])) {
        x[a] = {std::int16_t(v[0]), std::int16_t(v[1])};
        x[b] = {std::int16_t(v[2]), std::int16_t(v[3])};
        return;
      }
      HalveArray(size, x.data());
      ++halvings;
    }
  };
  for (int m = 1; m < size; m <<= 1) {
    const int step = M / (2 * m);
    if (m < 4) {
      for (int q = 0; q < m; ++q)
        for (int g = 0; g < size; g += 2 * m) butterfly(g + q, g + q + m, q * step);
    } else {
      for (int g = 0; g < size; g += 2 * m)
        for (int q = 0; q < m; ++q) butterfly(g + q, g + q + m, q * step);
    }
  }
  return halvings;
}

// Every value and every halving the same as one butterfly at a time, for inputs that overflow
// in the first stages (full scale), in the middle (small) and never (tiny), both directions, up
// to 65536 points, on the vector road and with it turned off (a processor without AVX2).
TEST(FixedPointFft, EqualsTheTransformDoneOneButterflyAtATime) {
  for (bool vectorRoad : {true, false}) {
    SetFftVectorRoad(vectorRoad);
    for (int M : {16384, 65536}) {
      const Tables tables(M);
      for (int size : {8, 16, 32, 64, 256, 2048, 16384, 65536}) {
        if (size > M) continue;
        for (int amplitude : {32767, 700, 3}) {
          for (int sign : {1, -1}) {
            const auto input = RandomQ15(size, unsigned(size + amplitude), amplitude);
            auto fast = input, model = input;
            const int h = FixedPointFft(sign * size, fast.data(), tables.twiddles.data(), tables.M);
            const int hModel = OneButterflyAtATime(sign * size, model, tables.twiddles, tables.M);
            const auto where = ::testing::Message() << "vector road " << vectorRoad << ", M " << M
                                                    << ", " << size << " points, amplitude "
                                                    << amplitude << ", sign " << sign;
            EXPECT_EQ(h, hModel) << where;
            EXPECT_TRUE(fast == model) << where;
          }
        }
      }
    }
  }
  SetFftVectorRoad(true);
}

// A table changed in place between two transforms (same address, same size) is the table the
// second transform uses: twiddles kept from the first must not be taken for it.
TEST(FixedPointFft, ATableChangedInPlaceIsReadAgain) {
  Tables tables(2048);
  const auto input = RandomQ15(2048, 11, 700);
  auto first = input;
  FixedPointFft(2048, first.data(), tables.twiddles.data(), tables.M);
  for (auto& t : tables.twiddles) t = {std::int16_t(t.re / 2), std::int16_t(t.im / 2)};
  auto fast = input, model = input;
  const int h = FixedPointFft(2048, fast.data(), tables.twiddles.data(), tables.M);
  EXPECT_EQ(h, OneButterflyAtATime(2048, model, tables.twiddles, tables.M));
  EXPECT_TRUE(fast == model);
  EXPECT_FALSE(fast == first);
}

}  // namespace
}  // namespace kx::pb
