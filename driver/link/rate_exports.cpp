// Sample-rate exports of both builds over the rate arithmetic of sample_rate.h.
#include "driver/core/driver_exports.h"
#include "driver/core/driver_process.h"
#include "driver/link/device_link.h"

namespace kx::link {
namespace {

// The divisor chosen here is stored in the block, where kx_sample_rate takes it, on programmable
// clocks, as its rate ceiling and first search divisor, so this call comes first.
double kx_maximum_rate(double requested) {
  auto& b = drv::Block();
  if (!b.deviceOpen) return 0;
  RateState s = LoadRateState(b);
  double result = maximumRate(s, requested);
  StoreRateState(b, s);
  return result;
}

double kx_sample_rate(double requested, uint32_t* multiplierOut, uint32_t* divisorOut) {
  auto& b = drv::Block();
  RateState s = LoadRateState(b);
  // Only the serial build also caps the text family by its list length.
  double result = sampleRate(s, requested, !s.tcpBuild);
  StoreRateState(b, s);
  // Valid only after the store above, which puts the new pair in the block.
  if (multiplierOut) *multiplierOut = b.rateMultiplierOut;
  if (divisorOut) *divisorOut = b.rateMultiplierPair;
  return result;
}

KX_DRIVER_EXPORT(kx_maximum_rate, 8)
KX_DRIVER_EXPORT(kx_sample_rate, 16)

}  // namespace
}  // namespace kx::link
