// Double-precision references for the spectrum tests: a complex FFT (any power of two) and a
// plain DFT (any length), no scaling in either direction.
#pragma once

#include <complex>
#include <vector>

namespace kx::pb::test {

using Cd = std::complex<double>;

// X[k] = sum x[m] e^(sign j 2 pi k m / n), sign = -1 forward, +1 inverse.
std::vector<Cd> ReferenceDft(const std::vector<Cd>& x, int sign = -1);
// The same by radix-2 recursion for power-of-two lengths.
std::vector<Cd> ReferenceFft(const std::vector<Cd>& x, int sign = -1);

}  // namespace kx::pb::test
