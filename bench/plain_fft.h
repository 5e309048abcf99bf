/* An ordinary C radix-2 FFT in double precision, the baseline the fixed-point core is timed
   against: interleaved real and imaginary parts, a table of n/2 precomputed twiddles, the
   usual bit-reversal swap and three nested loops. Nothing in it is tuned. */
#ifndef KX_BENCH_PLAIN_FFT_H
#define KX_BENCH_PLAIN_FFT_H

#ifdef __cplusplus
extern "C" {
#endif

/* Twiddles for n points: w[2k] = cos(2 pi k / n), w[2k + 1] = -sin(2 pi k / n), k < n / 2. */
void plain_fft_twiddles(int n, double* w);

/* In-place forward transform of n (a power of two) values x[2i] + j x[2i + 1]. */
void plain_fft(int n, double* x, const double* w);

#ifdef __cplusplus
}
#endif

#endif
