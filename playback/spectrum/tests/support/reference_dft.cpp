// Double-precision DFT and FFT references for the spectrum tests.
#include "playback/spectrum/tests/support/reference_dft.h"

#include <cmath>
#include <numbers>

namespace kx::pb::test {

// Sums every bin directly, so the cost grows with n squared but any length works.
std::vector<Cd> ReferenceDft(const std::vector<Cd>& x, int sign) {
  const std::size_t n = x.size();
  std::vector<Cd> X(n);
  for (std::size_t k = 0; k < n; ++k) {
    Cd sum = 0;
    for (std::size_t m = 0; m < n; ++m) {
      // The factor repeats every n steps, so reducing k * m first keeps the angle within one turn
      // and its rounding error small: n = 6, k = 4, m = 5 gives 20 % 6 = 2.
      const double angle = sign * 2.0 * std::numbers::pi * double((k * m) % n) / double(n);
      sum += x[m] * Cd(std::cos(angle), std::sin(angle));
    }
    X[k] = sum;
  }
  return X;
}

std::vector<Cd> ReferenceFft(const std::vector<Cd>& x, int sign) {
  const std::size_t n = x.size();
  // Halving ends here, so n must be a power of two, at least 1.
  if (n == 1) return x;
  std::vector<Cd> even(n / 2), odd(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) {
    even[i] = x[2 * i];
    odd[i] = x[2 * i + 1];
  }
  const auto E = ReferenceFft(even, sign), O = ReferenceFft(odd, sign);
  std::vector<Cd> X(n);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const double angle = sign * 2.0 * std::numbers::pi * double(k) / double(n);
    const Cd t = O[k] * Cd(std::cos(angle), std::sin(angle));
    X[k] = E[k] + t;
    // Half a turn on, the factor only changes sign.
    X[k + n / 2] = E[k] - t;
  }
  return X;
}

}  // namespace kx::pb::test
