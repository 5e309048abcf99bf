/* An ordinary C radix-2 FFT in double precision (see plain_fft.h). */
#include "plain_fft.h"

#include <math.h>

/* Fills a sine and cosine table for one size, then transforms in place by reordering the values
   and merging sub-transforms of doubling length, so both calls need the same n. */
void plain_fft_twiddles(int n, double* w) {
  const double pi = 3.14159265358979323846;
  for (int k = 0; k < n / 2; k++) {
    w[2 * k] = cos(2 * pi * k / n);
    w[2 * k + 1] = -sin(2 * pi * k / n);
  }
}

void plain_fft(int n, double* x, const double* w) {
  for (int i = 0, j = 0; i < n; i++) {
    if (i < j) {
      double t = x[2 * i]; x[2 * i] = x[2 * j]; x[2 * j] = t;
      t = x[2 * i + 1]; x[2 * i + 1] = x[2 * j + 1]; x[2 * j + 1] = t;
    }
    /* Adds one to j with its bits mirrored, carrying downwards from the top bit: for n = 8, j runs
       0, 4, 2, 6, 1, 5, 3, 7. */
    int bit = n >> 1;
    while (j & bit) { j ^= bit; bit >>= 1; }
    j |= bit;
  }
  for (int m = 1; m < n; m <<= 1) {
    const int step = n / (2 * m);
    for (int start = 0; start < n; start += 2 * m) {
      for (int q = 0; q < m; q++) {
        /* For n = 8 and m = 2 the step is 2, so q = 1 takes entry 2, (0, -1). */
        const double wr = w[2 * q * step], wi = w[2 * q * step + 1];
        double* a = x + 2 * (start + q);
        double* b = a + 2 * m;
        const double tr = b[0] * wr - b[1] * wi;
        const double ti = b[0] * wi + b[1] * wr;
        b[0] = a[0] - tr;
        b[1] = a[1] - ti;
        a[0] += tr;
        a[1] += ti;
      }
    }
  }
}
