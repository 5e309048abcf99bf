// Fitting a rate fraction into the fields of an older-layout header.
#include "playback/export/rate_fraction.h"

#include <algorithm>
#include <cmath>

#include "playback/file/older_header_import.h"

namespace kx::pb {

// Reads and shrinks the divisor and factor of a rate. Reading guarantees a factor of at least 1:
// word0 0x8060 and word1 1000 with 8 records give 66536 and 3. Reduction cancels common factors
// first, and approximates only if a limit is still exceeded, which the negative result tells the
// caller.
OlderRateWords ReadOlderRateWords(std::uint16_t word0, std::uint16_t word1, unsigned records) {
  const unsigned shift = records <= 29 ? 5 : 8;
  if ((word0 >> shift) == 0) return {OlderDecadeThroughput(word1), 1};
  return {word1 | ((word0 & 0x8000) ? 0x10000u : 0u), std::max(1u, static_cast<std::uint32_t>((word0 & 0x7FFF) >> shift))};
}

std::uint32_t GreatestCommonDivisor(std::uint32_t a, std::uint32_t b) {
  if (a < b) std::swap(a, b);
  while (b != 0) {
    const std::uint32_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

std::int32_t ReduceRateFraction(std::uint32_t& divisor, std::uint32_t factor, unsigned records) {
  constexpr double kMaxDivisor = 131071;
  const std::uint32_t L = records >= 30 ? 1023 : 127;
  std::uint32_t N = divisor, D = factor;
  // A zero factor returns 0 with the divisor untouched.
  if (D == 0) return 0;
  if (const std::uint32_t g = GreatestCommonDivisor(N, D); g > 1) N /= g, D /= g;
  if (D <= L && N <= kMaxDivisor) {
    divisor = N;
    return static_cast<std::int32_t>(D);
  }
  double n2 = 0, d2 = 0;
  if (D > L) {
    const double t = static_cast<double>(N) * L / D;
    if (N < D) {
      n2 = std::trunc(t);
      if (n2 == 0) {
        divisor = 0;
        return -static_cast<std::int32_t>(L);
      }
      // With limit 127, 10/1001 becomes 1/100.
      d2 = std::round(static_cast<double>(D) * n2 / N);
    } else {
      d2 = t > kMaxDivisor ? std::trunc(L * kMaxDivisor / t) : L;
      // 1000/333 scales to 381/127, which the final reduction turns into 3/1, returned as -1.
      n2 = std::round(std::min(t, kMaxDivisor));
    }
  } else {
    // 200001/2 gives 100001/1, but 200000/1 leaves no factor.
    d2 = std::min<double>(std::trunc(D * (kMaxDivisor / N)), L);
    n2 = std::round(static_cast<double>(N) * d2 / D);
    if (d2 == 0) {
      divisor = 0x3FFFF;
      return -1;
    }
  }
  std::uint32_t n = static_cast<std::uint32_t>(n2), d = static_cast<std::uint32_t>(d2);
  if (const std::uint32_t g = GreatestCommonDivisor(n, d); g >= 2) n /= g, d /= g;
  divisor = n;
  return -static_cast<std::int32_t>(d);
}

}  // namespace kx::pb
